// What LV2 hosts show of Kravell beyond its ports: the class hosts file it under, the units of
// its controls, its licence, and the factory presets in the host's own preset list, read as
// hosts read them (lv2info, lilv) from the built bundle.

#include "lv2/Lv2TestHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "processor/PluginProcessor.h"
#include "support/BuildPaths.h"

#include <cstring>

#include <lv2/presets/presets.h>
#include <lv2/units/units.h>

namespace
{
// The eight factory preset names; the tests sort a copy before comparing, so the order written
// here does not matter.
const juce::StringArray factoryNames { "Punchy Kicks", "Snare Snap", "Loop Tightener", "Bass Knock",
                                       "Smooth Rooms", "Aggro Parallel", "Tame Pokey", "Guitar Push" };

/** lilv's nodes, freed with their owner. */
struct Node
{
    explicit Node (LilvNode* n) : node (n) {}
    ~Node() { lilv_node_free (node); }
    // Copying is deleted so that two Nodes never free the same lilv node.
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    LilvNode* node;
};

/** The presets lilv finds for the plug-in, by label, as a host's preset menu lists them. */
std::map<juce::String, std::string> presetsByLabel()
{
    // The LV2 path is set before the shared lilv world and plug-in are read, as every test here
    // does.
    pointLv2PathAtTheBuiltBundle();
    auto* world = Lv2TestHost::lilvWorld();
    std::map<juce::String, std::string> found;
    // With no plug-in found, the map comes back empty, and the callers' comparisons fail instead
    // of dereferencing null.
    if (Lv2TestHost::lilvPlugin() == nullptr)
        return found;
    Node presetClass (lilv_new_uri (world, LV2_PRESETS__Preset));
    Node label (lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#label"));
    // The plug-in's related resources of the LV2 preset class: one node per preset, owned by the
    // caller and freed at the end.
    auto* presets = lilv_plugin_get_related (Lv2TestHost::lilvPlugin(), presetClass.node);
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        // The preset's label sits in the preset's own data, which is loaded into the world here
        // before the label is looked up.
        lilv_world_load_resource (world, preset);
        auto* labels = lilv_world_find_nodes (world, preset, label.node, nullptr);
        // A preset with no label or with more than one is left out. A second preset with the same
        // label overwrites the first.
        if (labels != nullptr && lilv_nodes_size (labels) == 1)
            found[juce::String::fromUTF8 (lilv_node_as_string (lilv_nodes_get_first (labels)))] = lilv_node_as_uri (preset);
        lilv_nodes_free (labels);
    }
    lilv_nodes_free (presets);
    return found;
}

// Runs the render tool to write the loop as a WAV file in the build folder, then reads the whole
// file back. Either failure throws, which the test reports as a failure.
juce::AudioBuffer<float> demoLoop()
{
    // The drum loop kravell-render makes, in this process: the same generator, one source.
    const auto folder = juce::File (buildPaths::buildFolder).getChildFile ("lv2-presets");
    folder.createDirectory();
    const auto file = folder.getChildFile ("demo-loop.wav");
    juce::String output;
    if (runProgram ({ buildPaths::renderTool, "--make-demo", file.getFullPathName() }, output) != 0)
        throw std::runtime_error (("kravell-render --make-demo failed: " + output).toStdString());
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    juce::WavAudioFormat wav;
    // The stream reads the bytes without copying them and is owned by the reader. This holds
    // because the reader is destroyed before the bytes it reads.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
    if (reader == nullptr)
        throw std::runtime_error ("cannot read the demo loop");
    // The buffer holds the whole file, with as many channels as the file has.
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

/** The processor the plug-in wraps, as the editor's preset menu leaves it, playing the loop in
    the same blocks as the host. */
juce::AudioBuffer<float> renderedAfterChoosingInTheMenu (const juce::String& name, const juce::AudioBuffer<float>& input)
{
    KravellAudioProcessor processor;
    // The factory preset is loaded before prepareToPlay, as choosing it in the menu sets the
    // processor up before playback.
    processor.loadFactoryPreset (name);
    processor.prepareToPlay (48000.0, Lv2TestHost::maxBlock);
    juce::AudioBuffer<float> audio (2, input.getNumSamples());
    for (int channel = 0; channel < 2; ++channel)
        audio.copyFrom (channel, 0, input, std::min (channel, input.getNumChannels() - 1), 0, input.getNumSamples());
    juce::MidiBuffer midi;
    // The loop is processed in blocks of maxBlock with a shorter last block. For example, 1000
    // samples with a maxBlock of 512 would give blocks of 512 and 488.
    for (int start = 0; start < audio.getNumSamples(); start += Lv2TestHost::maxBlock)
    {
        // The block points into audio's own channels at offset start, so processBlock rewrites
        // audio in place.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, std::min (Lv2TestHost::maxBlock, audio.getNumSamples() - start));
        processor.processBlock (block, midi);
    }
    processor.releaseResources();
    return audio;
}
} // namespace

TEST (Lv2Description, Lv2InfoShowsAnEnvelopePluginWithItsLicence)
{
    pointLv2PathAtTheBuiltBundle();
    juce::String output;
    ASSERT_EQ (runProgram ({ "lv2info", kravellLv2Uri }, output), 0) << output;
    // The text after "Class:" up to the end of that line must be exactly the class name.
    EXPECT_TRUE (output.contains ("Class:") && output.fromFirstOccurrenceOf ("Class:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim() == "Envelope Plugin") << output;
    // Its list of presets (Debian 12's lv2info prints no units: those are checked through lilv below).
    const auto presetLines = juce::StringArray::fromLines (output.fromFirstOccurrenceOf ("Presets:", false, false).upToFirstOccurrenceOf ("Port 0:", false, false).trim());
    auto listed = presetLines;
    listed.trim();
    listed.sort (false);
    auto expected = factoryNames;
    expected.sort (false);
    EXPECT_EQ (listed, expected) << output;

    auto* world = Lv2TestHost::lilvWorld();
    Node licence (lilv_new_uri (world, "http://usefulinc.com/ns/doap#license"));
    Node description (lilv_new_uri (world, "http://usefulinc.com/ns/doap#description"));
    auto* licences = lilv_plugin_get_value (Lv2TestHost::lilvPlugin(), licence.node);
    ASSERT_NE (licences, nullptr);
    EXPECT_STREQ (lilv_node_as_uri (lilv_nodes_get_first (licences)), "http://spdx.org/licenses/AGPL-3.0-or-later");
    lilv_nodes_free (licences);
    auto* descriptions = lilv_plugin_get_value (Lv2TestHost::lilvPlugin(), description.node);
    ASSERT_NE (descriptions, nullptr);
    const juce::String text (lilv_node_as_string (lilv_nodes_get_first (descriptions)));
    lilv_nodes_free (descriptions);
    // The description must say more than the bare name and fit on a single line.
    EXPECT_TRUE (text.isNotEmpty() && text != "Kravell" && ! text.containsChar ('\n')) << text;
}

TEST (Lv2Description, EveryContinuousControlHasItsUnit)
{
    pointLv2PathAtTheBuiltBundle();
    ASSERT_NE (Lv2TestHost::lilvPlugin(), nullptr);
    // Maps each port symbol to its expected unit URI. A null entry means the port must carry no
    // unit at all.
    const std::map<std::string, const char*> expected {
        { "attack", LV2_UNITS__db }, { "sustain", LV2_UNITS__db }, { "output", LV2_UNITS__db },
        { "sensitivity", LV2_UNITS__pc }, { "punch", LV2_UNITS__pc }, { "clip", LV2_UNITS__pc }, { "mix", LV2_UNITS__pc },
        { "power", nullptr }, { "mode", nullptr }, { "focus", nullptr }
    };
    auto* world = Lv2TestHost::lilvWorld();
    const auto* plugin = Lv2TestHost::lilvPlugin();
    ASSERT_NE (plugin, nullptr);
    Node unitPredicate (lilv_new_uri (world, LV2_UNITS__unit));
    for (const auto& [symbol, unit] : expected)
    {
        Node symbolNode (lilv_new_string (world, symbol.c_str()));
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbolNode.node);
        ASSERT_NE (port, nullptr) << symbol;
        auto* units = lilv_port_get_value (plugin, port, unitPredicate.node);
        if (unit == nullptr)
            EXPECT_EQ (lilv_nodes_size (units), 0u) << symbol << " is a choice or a switch, with no unit";
        else
        {
            // A continuous control must have exactly one unit, and it must be the expected one.
            ASSERT_EQ (lilv_nodes_size (units), 1u) << symbol;
            EXPECT_STREQ (lilv_node_as_uri (lilv_nodes_get_first (units)), unit) << symbol;
        }
        lilv_nodes_free (units);
    }
}

TEST (Lv2Presets, TheHostListsTheEightFactoryPresetsByName)
{
    pointLv2PathAtTheBuiltBundle();
    ASSERT_NE (Lv2TestHost::lilvPlugin(), nullptr);
    juce::StringArray labels;
    for (const auto& [label, uri] : presetsByLabel())
        labels.add (label);
    auto expected = factoryNames;
    expected.sort (false);
    // The map is keyed by label, so its labels come out already sorted, as expected is. This check
    // fails on any extra preset as well as on a missing one.
    EXPECT_EQ (labels, expected) << "exactly the factory presets, and no empty program preset";
}

TEST (Lv2Presets, EachRestoredThroughLilvPlaysAsChoosingItInTheMenu)
{
    // The presets and the loop are found once. Each preset then gets a fresh host, so no state
    // carries from one preset to the next.
    const auto presets = presetsByLabel();
    const auto loop = demoLoop();
    for (const auto& name : factoryNames)
    {
        SCOPED_TRACE (name);
        const auto preset = presets.find (name);
        ASSERT_NE (preset, presets.end());

        Lv2TestHost host;
        ASSERT_TRUE (host.isLoaded());
        Node uri (lilv_new_uri (Lv2TestHost::lilvWorld(), preset->second.c_str()));
        auto* state = lilv_state_new_from_world (Lv2TestHost::lilvWorld(), &Lv2TestHost::urids.map, uri.node);
        ASSERT_NE (state, nullptr);
        // The preset must set all ten control ports, not only some of them.
        EXPECT_EQ (Lv2TestHost::portValues (state).size(), 10u) << "every control port's value";
        host.restoreState (state);
        lilv_state_free (state);
        host.reactivate();

        // The plug-in's state now names the preset, as the editor's caption shows it.
        const auto stored = host.storedProperties();
        // The plug-in keeps its state as a single property whose value is Base64 text. It is
        // decoded and loaded into a separate processor so that its display name can be read.
        ASSERT_EQ (stored.size(), 1u);
        juce::MemoryBlock block;
        ASSERT_TRUE (block.fromBase64Encoding (juce::String::fromUTF8 (stored[0].value.c_str())));
        KravellAudioProcessor recalled;
        recalled.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (recalled.getPresetDisplayName(), name);

        const auto viaLv2 = host.process (loop);
        const auto viaMenu = renderedAfterChoosingInTheMenu (name, loop);
        int differing = 0;
        float largestFromDry = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < loop.getNumSamples(); ++i)
            {
                const auto a = viaLv2.getSample (channel, i), b = viaMenu.getSample (channel, i);
                // memcmp compares bit patterns, so 0.0 against -0.0 or a NaN counts as a
                // difference, where == would not.
                differing += std::memcmp (&a, &b, sizeof (float)) != 0 ? 1 : 0; // bit for bit
                // Tracks the largest distance of the LV2 render from the dry input, with the
                // input's channels mapped as in the menu render.
                largestFromDry = std::max (largestFromDry, std::abs (viaLv2.getSample (channel, i) - loop.getSample (std::min (channel, loop.getNumChannels() - 1), i)));
            }
        EXPECT_EQ (differing, 0) << "samples that differ from the menu's render, of " << 2 * loop.getNumSamples();
        // If both renders simply passed the loop through unchanged, zero differing samples would
        // prove nothing, so a real change is required.
        EXPECT_GT (largestFromDry, 0.01f) << "the preset must audibly change the loop, or the comparison proves nothing";
    }
}
