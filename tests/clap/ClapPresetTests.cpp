// Kravell's presets as a CLAP host's preset browser meets them: crawled as hosts crawl them, in
// a process of their own through the module's preset-discovery factory alone (no plug-in
// instance), and each preset found then loaded through preset-load into a plug-in instance,
// against the VST3's state for the same factory preset and the editor's for a user preset.

#include "clap/ClapCrawlProcess.h"
#include "clap/ClapRender.h"
#include "clap/Vst3State.h"
#include "support/TempFolder.h"

#include <map>
#include <set>

namespace
{
const std::string pluginId = "clap:audio.dornel.kravell";

/** The user's home for the length of a test: a scratch folder, so the user preset folder the
    crawl and the plug-in find is the test's own, and the user's is never touched. */
struct ScratchHome
{
    ScratchHome() { setenv ("HOME", temp.folder.getFullPathName().toRawUTF8(), 1); }
    ~ScratchHome() { setenv ("HOME", saved.toRawUTF8(), 1); }

    /** Where the editor keeps the user's presets on Linux. */
    juce::File presets() const { return temp.folder.getChildFile (".config/DornelAudio/Kravell/version_" KRAVELL_VERSION "/Presets"); }

    juce::String saved = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    TempFolder temp;
};

/** A clean crawl: it ended by itself with 0, said nothing on its error output (a leak report,
    a framework assertion), and found nothing a validating host would refuse. */
void expectClean (const CrawlRun& run)
{
    EXPECT_EQ (run.exitStatus, 0) << run.output << run.errors;
    EXPECT_EQ (run.errors, "");
    for (const auto& error : run.crawl.errors)
        ADD_FAILURE() << "the crawl found: " << error;
}

/** A user preset file, as it lies in the folder, and the values the editor loads from it. */
struct UserFile
{
    const char* fileName;
    std::string content;
    std::vector<std::pair<int, double>> values; // by host index; none: the editor cannot load it
    const char* what;
};

std::string presetXml (const std::vector<std::pair<int, double>>& values)
{
    static const char* const ids[] = { "power", "mode", "attack", "sustain", "sensitivity", "focus", "punch", "clip", "mix", "output" };
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PARAMETERS>\n";
    for (const auto& [index, value] : values)
        xml += "  <PARAM id=\"" + std::string (ids[index]) + "\" value=\"" + juce::String (value).toStdString() + "\"/>\n";
    return xml + "</PARAMETERS>\n";
}

std::string binaryNoise()
{
    std::string bytes;
    for (int i = 0; i < 4096; ++i)
        bytes += (char) (i * 131 % 256);
    return bytes;
}

/** The user's folder as the tests leave it: presets the editor saved or a user put there,
    and files no host may list (the editor could not load them). */
std::vector<UserFile> userFiles()
{
    const std::vector<std::pair<int, double>> all = { { power, 1.0 }, { mode, 2.0 }, { attack, 9.5 }, { sustain, -7.0 }, { sensitivity, 61.0 },
                                                      { focus, 2.0 }, { punch, 35.0 }, { clip, 12.0 }, { mix, 80.0 }, { output, -1.5 } };
    const std::vector<std::pair<int, double>> some = { { attack, -4.25 }, { mix, 55.0 } };
    const auto huge = "<PARAMETERS>" + juce::String::repeatedString ("<PARAM id=\"attack\" value=\"-9\"/>", 40000).toStdString() + "</PARAMETERS>";
    return {
        { "Snare Crack.xml", presetXml (all), all, "every parameter" },
        { "Warm.Room.xml", presetXml (some), some, "some parameters, a dot in the name" },
        { "Caf\xc3\xa9 Kit.xml", presetXml (some), some, "a name beyond ASCII" },
        { "Empty.xml", "", {}, "empty" },
        { "Truncated.xml", presetXml (all).substr (0, 120), {}, "cut short" },
        { "Noise.xml", binaryNoise(), {}, "binary noise" },
        { "Not UTF-8.xml", presetXml (some) + "\xe2\x96", {}, "a broken UTF-8 sequence" },
        { "Huge.xml", huge, {}, "over the size limit" },
        { "Foreign.xml", "<project><track id=\"drums\" gain=\"3\"/></project>", {}, "another program's XML" },
        { " Spaced.xml", presetXml (some), {}, "a name the editor cannot reach" },
        { "Sub/Nested.xml", presetXml (some), {}, "in a folder of the folder" },
        { "Notes.txt", presetXml (some), {}, "not an .xml file" },
    };
}

void writeUserFiles (const juce::File& folder)
{
    for (const auto& file : userFiles())
    {
        const auto target = folder.getChildFile (juce::String::fromUTF8 (file.fileName));
        ASSERT_TRUE (target.getParentDirectory().createDirectory());
        // (The framework deletes a file it is asked to replace with nothing.)
        ASSERT_TRUE (file.content.empty() ? target.create().wasOk() : target.replaceWithData (file.content.data(), file.content.size())) << file.fileName;
    }
    // A folder named as a preset file.
    ASSERT_TRUE (folder.getChildFile ("Folder.xml").createDirectory());
}

std::set<std::string> namesOf (const std::vector<PresetCrawl::Preset>& presets)
{
    std::set<std::string> names;
    for (const auto& preset : presets)
        names.insert (preset.name);
    return names;
}

std::vector<PresetCrawl::Preset> presetsOfKind (const PresetCrawl& crawl, uint32_t kind)
{
    std::vector<PresetCrawl::Preset> found;
    for (const auto& preset : crawl.presets)
        if (preset.locationKind == kind)
            found.push_back (preset);
    return found;
}

/** The factory presets as VST3 preset files, made at build time from the factory table. */
std::set<std::string> vst3PresetNames()
{
    std::set<std::string> names;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (buildPaths::vst3PresetsFolder), false, "*.vstpreset"))
        names.insert (entry.getFile().getFileNameWithoutExtension().toStdString());
    return names;
}

/** Every file and folder below a folder, as relative paths, with their sizes. */
juce::StringArray contentsOf (const juce::File& folder)
{
    juce::StringArray listing;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        listing.add (entry.getFile().getRelativePathFrom (folder) + " " + juce::String (entry.getFileSize()));
    listing.sort (false);
    return listing;
}

/** What a saved state holds: the preset it names, whether that is a user's and edited, and
    the parameters' values. */
struct PresetInState
{
    juce::String name;
    bool isUser = false, modified = true;
    std::map<juce::String, double> values;
};

PresetInState presetIn (const std::vector<unsigned char>& state)
{
    PresetInState preset;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.data(), (int) state.size());
    if (xml == nullptr)
        throw std::runtime_error ("a state that is not the processor's");
    preset.name = xml->getStringAttribute ("uiCurrentPresetName");
    preset.isUser = xml->getBoolAttribute ("uiCurrentPresetIsUser");
    preset.modified = xml->getBoolAttribute ("uiCurrentPresetModified");
    for (const auto* child : xml->getChildIterator())
        preset.values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
    return preset;
}

/** Two states of the same preset and values, each value to the float the parameter holds:
    the framework keeps a value's text within a rounding step of the text it held before
    (30.0 where a fresh instance writes 30.000002), so an edited instance that loads a preset
    may write it one step apart from the preset file. */
void expectSamePreset (const std::vector<unsigned char>& state, const std::vector<unsigned char>& reference)
{
    const auto a = presetIn (state), b = presetIn (reference);
    EXPECT_EQ (a.name, b.name);
    EXPECT_EQ (a.isUser, b.isUser);
    EXPECT_EQ (a.modified, b.modified);
    ASSERT_EQ (a.values.size(), b.values.size());
    for (const auto& [id, value] : b.values)
        EXPECT_FLOAT_EQ ((float) a.values.at (id), (float) value) << id;
}

/** The state the hosted VST3 holds once a host has applied a factory preset's .vstpreset file. */
std::vector<unsigned char> vst3StateWithPresetFile (juce::AudioPluginInstance& vst3, const std::string& name)
{
    juce::MemoryBlock file;
    if (! juce::File (buildPaths::vst3PresetsFolder).getChildFile (name + ".vstpreset").loadFileAsData (file))
        throw std::runtime_error ("no VST3 preset file for " + name);
    struct PresetSetter final : public juce::ExtensionsVisitor
    {
        explicit PresetSetter (const juce::MemoryBlock& dataIn) : data (dataIn) {}
        void visitVST3Client (const VST3Client& client) override { applied = client.setPreset (data); }
        const juce::MemoryBlock& data;
        bool applied = false;
    } setter (file);
    vst3.getExtensions (setter);
    if (! setter.applied)
        throw std::runtime_error ("the VST3 did not take the preset file of " + name);
    return processorPart (vst3ComponentState (vst3));
}

void expectLoaded (const ClapHost& host, const PresetCrawl::Preset& preset)
{
    ASSERT_FALSE (host.presetLoads.empty());
    const auto& report = host.presetLoads.back();
    EXPECT_TRUE (report.loaded) << report.message;
    EXPECT_EQ (report.locationKind, preset.locationKind);
    EXPECT_EQ (report.location, preset.location);
    EXPECT_EQ (report.loadKey, preset.loadKey);
}
} // namespace

//==============================================================================
TEST_F (ClapFixture, TheCrawlFindsTheFactoryPresetsAndTheUsersOwnWithoutAnInstance)
{
    ScratchHome home;
    writeUserFiles (home.presets());
    const auto before = contentsOf (home.temp.folder);

    // Forty crawls, on two threads at once, each with providers of its own: all alike.
    const auto run = runCrawl (home.temp.folder.getFullPathName().toStdString(), builtClapModule(), { "--repeat", "20", "--threads", "2" });
    expectClean (run);
    const auto& crawl = run.crawl;

    ASSERT_EQ (crawl.providers.size(), 1u) << run.output;
    EXPECT_EQ (crawl.providers[0].id, "audio.dornel.kravell.presets");
    EXPECT_EQ (crawl.providers[0].name, "Kravell presets");
    EXPECT_EQ (crawl.providers[0].vendor, "Dornel Audio");
    EXPECT_EQ (crawl.fileExtensions, std::vector<std::string> { "xml" });
    ASSERT_EQ (crawl.locations.size(), 2u) << run.output;
    EXPECT_EQ (crawl.locations[0].kind, (uint32_t) CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
    EXPECT_EQ (crawl.locations[0].flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
    EXPECT_FALSE (crawl.locations[0].location.has_value());
    EXPECT_EQ (crawl.locations[1].kind, (uint32_t) CLAP_PRESET_DISCOVERY_LOCATION_FILE);
    EXPECT_EQ (crawl.locations[1].flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);
    EXPECT_EQ (crawl.locations[1].location, home.presets().getFullPathName().toStdString());

    // The factory presets: those the VST3 ships as preset files, each inside the plug-in by its name.
    const auto factory = presetsOfKind (crawl, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
    EXPECT_EQ (factory.size(), 8u);
    EXPECT_EQ (namesOf (factory), vst3PresetNames());
    for (const auto& preset : factory)
    {
        SCOPED_TRACE (preset.name);
        EXPECT_FALSE (preset.location.has_value());
        EXPECT_EQ (preset.loadKey, preset.name);
        EXPECT_EQ (preset.pluginIds, std::vector<std::string> { pluginId });
        EXPECT_EQ (preset.flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
    }

    // The user's: each file the editor loads, by the name its menu gives it; no other file.
    std::set<std::string> loadable;
    for (const auto& file : userFiles())
        if (! file.values.empty())
            loadable.insert (juce::File::createFileWithoutCheckingPath (juce::String::fromUTF8 (file.fileName)).getFileNameWithoutExtension().toStdString());
    const auto user = presetsOfKind (crawl, CLAP_PRESET_DISCOVERY_LOCATION_FILE);
    EXPECT_EQ (namesOf (user), loadable);
    EXPECT_EQ (user.size(), loadable.size());
    for (const auto& preset : user)
    {
        SCOPED_TRACE (preset.name);
        EXPECT_EQ (preset.location, home.presets().getChildFile (juce::String::fromUTF8 (preset.name.c_str()) + ".xml").getFullPathName().toStdString());
        EXPECT_FALSE (preset.loadKey.has_value());
        EXPECT_EQ (preset.pluginIds, std::vector<std::string> { pluginId });
        EXPECT_EQ (preset.flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);
    }

    // A crawl reads and never writes.
    EXPECT_EQ (contentsOf (home.temp.folder), before);
}

TEST_F (ClapFixture, WithoutAUserPresetFolderTheCrawlFindsTheFactoryPresetsAndMakesNoFolder)
{
    ScratchHome home;
    const auto run = runCrawl (home.temp.folder.getFullPathName().toStdString(), builtClapModule());
    expectClean (run);
    ASSERT_EQ (run.crawl.locations.size(), 1u) << run.output;
    EXPECT_EQ (run.crawl.locations[0].kind, (uint32_t) CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
    EXPECT_EQ (namesOf (run.crawl.presets), vst3PresetNames());
    EXPECT_TRUE (contentsOf (home.temp.folder).isEmpty()) << contentsOf (home.temp.folder).joinIntoString (", ");
}

TEST_F (ClapFixture, EachPresetTheCrawlFindsLoadsAsInTheEditor)
{
    ScratchHome home;
    writeUserFiles (home.presets());
    const auto run = runCrawl (home.temp.folder.getFullPathName().toStdString(), builtClapModule());
    expectClean (run);
    ASSERT_FALSE (run.crawl.presets.empty());

    const auto files = userFiles();
    auto& clap = loadClap();
    auto vst3 = load();
    ASSERT_NE (vst3, nullptr);
    const std::vector<std::pair<int, double>> edited = { { mode, 0.0 }, { attack, 1.25 }, { sustain, 2.5 }, { sensitivity, 33.0 }, { focus, 0.0 },
                                                         { punch, 3.0 }, { clip, 4.0 }, { mix, 44.0 }, { output, 5.5 } };
    for (const auto& preset : run.crawl.presets)
    {
        SCOPED_TRACE (preset.name);
        // From an edited state, as a user browses.
        setThroughFlush (clap, edited);
        ASSERT_TRUE (presetIn (clap.saveState()).modified);
        const auto rescans = clap.rescans.load();

        ASSERT_TRUE (clap.loadPreset (preset.locationKind, preset.location, preset.loadKey));
        expectLoaded (clap, preset);
        EXPECT_EQ (clap.rescans.load(), rescans + 1);
        const auto state = clap.saveState();

        if (preset.locationKind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
        {
            // What a VST3 host's browser gives the VST3 for the same preset: byte for byte in
            // a fresh instance, as the preset files were made, and the same values here.
            const auto reference = vst3StateWithPresetFile (*vst3, preset.name);
            expectSamePreset (state, reference);
            auto& fresh = loadClap();
            ASSERT_TRUE (fresh.loadPreset (preset.locationKind, preset.location, preset.loadKey));
            expectLoaded (fresh, preset);
            EXPECT_EQ (asText (fresh.saveState()), asText (reference));
            continue;
        }

        // The editor's load: named after its file, a user's, not edited; the file's values,
        // and the values it lacks kept.
        const auto in = presetIn (state);
        EXPECT_EQ (in.name, juce::String::fromUTF8 (preset.name.c_str()));
        EXPECT_TRUE (in.isUser);
        EXPECT_FALSE (in.modified);
        const auto file = std::find_if (files.begin(), files.end(), [&] (const UserFile& f) { return *preset.location == home.presets().getChildFile (juce::String::fromUTF8 (f.fileName)).getFullPathName().toStdString(); });
        ASSERT_NE (file, files.end());
        std::map<int, double> expected (edited.begin(), edited.end());
        expected[power] = 1.0;
        for (const auto& [index, value] : file->values)
            expected[index] = value;
        for (const auto& [index, value] : expected)
            EXPECT_NEAR (valueOf (clap, clapParameterIds[index]), value, 1.0e-5) << index;
    }
}

TEST_F (ClapFixture, WhatCannotBeLoadedIsReportedToTheHostAndChangesNothing)
{
    ScratchHome home;
    writeUserFiles (home.presets());
    const auto elsewhere = home.temp.folder.getChildFile ("Elsewhere.xml");
    ASSERT_TRUE (elsewhere.replaceWithText (presetXml ({ { attack, 3.0 } })));
    const auto inFolder = [&] (const char* name) { return std::optional<std::string> (home.presets().getChildFile (juce::String::fromUTF8 (name)).getFullPathName().toStdString()); };

    struct Case
    {
        std::string what;
        uint32_t kind;
        std::optional<std::string> location, loadKey;
        int32_t osError = 0;
    };
    std::vector<Case> cases = {
        { "a factory preset Kravell lacks", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, std::nullopt, "Nonexistent" },
        { "a factory preset's name in another case", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, std::nullopt, "punchy kicks" },
        { "no load key", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, std::nullopt, std::nullopt },
        { "a file that is not there", CLAP_PRESET_DISCOVERY_LOCATION_FILE, inFolder ("Gone.xml"), std::nullopt, ENOENT },
        { "a preset outside the user's folder", CLAP_PRESET_DISCOVERY_LOCATION_FILE, elsewhere.getFullPathName().toStdString(), std::nullopt },
        { "the folder itself", CLAP_PRESET_DISCOVERY_LOCATION_FILE, home.presets().getFullPathName().toStdString(), std::nullopt },
        { "a folder named as a preset", CLAP_PRESET_DISCOVERY_LOCATION_FILE, inFolder ("Folder.xml"), std::nullopt },
        { "a relative path", CLAP_PRESET_DISCOVERY_LOCATION_FILE, "Snare Crack.xml", std::nullopt },
        { "no location", CLAP_PRESET_DISCOVERY_LOCATION_FILE, std::nullopt, std::nullopt },
        { "a path that is not UTF-8", CLAP_PRESET_DISCOVERY_LOCATION_FILE, home.presets().getFullPathName().toStdString() + "/\xff\xfe.xml", std::nullopt },
        { "a location kind there is not", 7, std::nullopt, "Punchy Kicks" },
    };
    for (const auto& file : userFiles())
        if (file.values.empty())
            cases.push_back ({ file.what, CLAP_PRESET_DISCOVERY_LOCATION_FILE, inFolder (file.fileName), std::nullopt });

    auto& clap = loadClap();
    ASSERT_TRUE (clap.loadPreset (CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, std::nullopt, "Snare Snap"));
    setThroughFlush (clap, { { attack, -2.0 } });
    const auto before = clap.saveState();
    const auto rescans = clap.rescans.load();
    for (const auto& failing : cases)
    {
        SCOPED_TRACE (failing.what);
        clap.presetLoads.clear();
        EXPECT_FALSE (clap.loadPreset (failing.kind, failing.location, failing.loadKey));
        ASSERT_EQ (clap.presetLoads.size(), 1u);
        const auto& report = clap.presetLoads.front();
        EXPECT_FALSE (report.loaded);
        EXPECT_EQ (report.locationKind, failing.kind);
        EXPECT_EQ (report.location, failing.location);
        EXPECT_EQ (report.loadKey, failing.loadKey);
        EXPECT_EQ (report.osError, failing.osError);
        EXPECT_GT (report.message.size(), 10u);
        std::printf ("[ clap ] %-40s -> %s\n", failing.what.c_str(), report.message.c_str());
        EXPECT_EQ (asText (clap.saveState()), asText (before));
    }
    EXPECT_EQ (clap.rescans.load(), rescans);
}
