// Kravell.clap's presets under Wine, as a Windows CLAP host's browser meets them: the crawl
// test-windows.sh made in a process of its own on the installed module (KRAVELL_CLAP_PRESETS),
// after the preset test saved a user preset through the editor, and each preset it found
// loaded through preset-load: a factory preset to the state the Linux build saves for it
// (KRAVELL_FACTORY_STATES), the user preset to the values it was saved with.

#include "VstHost.h"

#include "claphost/ClapHost.h"
#include "claphost/ClapPresetCrawl.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace
{
std::string fileContents (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    if (! file)
        throw std::runtime_error ("cannot read " + path);
    return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
}

std::unique_ptr<ClapHost> loadClap()
{
    auto host = std::make_unique<ClapHost> (host::environment ("KRAVELL_CLAP"));
    if (! host->error().empty())
        throw std::runtime_error ("cannot load the CLAP: " + host->error());
    return host;
}

double valueOf (ClapHost& host, clap_id id)
{
    double value = -1.0e9;
    EXPECT_TRUE (host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->get_value (host.plugin(), id, &value));
    return value;
}

std::string asText (const std::vector<unsigned char>& bytes) { return { bytes.begin(), bytes.end() }; }

/** Loads a crawled preset into a fresh instance, as a host's browser does; the state after. */
std::string loadIntoFreshInstance (const PresetCrawl::Preset& preset, const std::optional<std::string>& location)
{
    auto host = loadClap();
    EXPECT_TRUE (host->loadPreset (preset.locationKind, location, preset.loadKey));
    EXPECT_EQ (host->presetLoads.size(), 1u);
    if (! host->presetLoads.empty())
    {
        EXPECT_TRUE (host->presetLoads.back().loaded) << host->presetLoads.back().message;
        EXPECT_EQ (host->presetLoads.back().location, location);
    }
    for (const auto& violation : host->threadViolations())
        ADD_FAILURE() << "called on the wrong thread: " << violation;
    return asText (host->saveState());
}
} // namespace

TEST (ClapPresets, EveryPresetTheCrawlFoundLoads)
{
    const auto crawl = parsePresetCrawl (fileContents (host::environment ("KRAVELL_CLAP_PRESETS")));
    for (const auto& error : crawl.errors)
        ADD_FAILURE() << "the crawl found: " << error;

    int factory = 0, user = 0;
    bool savedThroughTheEditor = false;
    for (const auto& preset : crawl.presets)
    {
        SCOPED_TRACE (preset.name);
        if (preset.locationKind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
        {
            ++factory;
            // Byte for byte what the Linux build saves after choosing it in the editor.
            EXPECT_EQ (loadIntoFreshInstance (preset, preset.location),
                       fileContents (host::environment ("KRAVELL_FACTORY_STATES") + "/" + preset.name + ".state"));
            continue;
        }

        // A user preset in %APPDATA%: loaded from the path as found, and with the forward
        // slashes Windows takes too, named as in the editor's menu.
        ++user;
        ASSERT_TRUE (preset.location.has_value());
        auto forwardSlashes = *preset.location;
        std::replace (forwardSlashes.begin(), forwardSlashes.end(), '\\', '/');
        for (const auto& location : { *preset.location, forwardSlashes })
        {
            SCOPED_TRACE (location);
            const auto state = loadIntoFreshInstance (preset, location);
            EXPECT_NE (state.find ("uiCurrentPresetName=\"" + preset.name + "\" uiCurrentPresetIsUser=\"1\" uiCurrentPresetModified=\"0\""), std::string::npos) << state;
        }
        if (preset.name != "Wine Kick")
            continue;
        // The one the preset test saved through the editor: mode=Smooth attack=9.5 sustain=-7
        // focus=Low mix=65.
        savedThroughTheEditor = true;
        auto host = loadClap();
        ASSERT_TRUE (host->loadPreset (preset.locationKind, preset.location, preset.loadKey));
        const std::pair<clap_id, double> saved[] = { { 3357091, 2.0 }, { 740224584, 9.5 }, { 295592483, -7.0 }, { 97604824, 0.0 }, { 108124, 65.0 } };
        for (const auto& [id, value] : saved)
            EXPECT_NEAR (valueOf (*host, id), value, 1.0e-4) << id;
    }
    EXPECT_EQ (factory, 8);
    EXPECT_TRUE (savedThroughTheEditor) << "the crawl did not find the preset saved through the editor";
    std::printf ("[ clap ] the crawl under Wine: %d factory presets and %d of the user's, each loaded\n", factory, user);
}
