// Kravell.clap through a session's life in a host: states it cannot read, states loaded while
// it plays or while the host has stopped, modulation across re-activations, typed values, the
// controller pages, and the sizes a host may give its editor.

#include "clap/ClapRender.h"
#include "clap/Vst3State.h"
#include "formats/clap/ClapEditorSize.h"
#include "formats/clap/ClapRemoteControls.h"
#include "render/DrumLoop.h"

#include <cstring>
#include <optional>
#include <set>

namespace
{
std::vector<unsigned char> bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const unsigned char*> (block.getData());
    return { data, data + block.getSize() };
}

/** A state as the processor's binary XML holds it, written from XML text. */
std::vector<unsigned char> binaryXml (const char* text)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), block);
    return bytesOf (block);
}

/** The input through the plug-in in blocks, as one play (start_processing to stop_processing)
    of an activation that the caller has made; into separate output channels. */
juce::AudioBuffer<float> play (ClapHost& host, const juce::AudioBuffer<float>& input, uint32_t blockSize)
{
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    host.onAudioThread ([&] {
        for (uint32_t start = 0; start < (uint32_t) input.getNumSamples(); start += blockSize)
        {
            const auto frames = std::min (blockSize, (uint32_t) input.getNumSamples() - start);
            const float* inputs[2] = { input.getReadPointer (0, (int) start), input.getReadPointer (1, (int) start) };
            float* outputs[2] = { output.getWritePointer (0, (int) start), output.getWritePointer (1, (int) start) };
            host.process (const_cast<float* const*> (inputs), outputs, frames);
        }
    });
    return output;
}

/** A state made larger by children the processor carries without reading them, as a newer
    version's might hold: loading it takes long enough that blocks run meanwhile, however busy
    the machine. */
std::vector<unsigned char> padded (const std::vector<unsigned char>& state, int children)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.data(), (int) state.size());
    for (int i = 0; i < children; ++i)
    {
        auto* child = xml->createNewChildElement ("EXTRA");
        child->setAttribute ("id", "extra" + juce::String (i));
        child->setAttribute ("value", i);
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return bytesOf (block);
}

juce::AudioBuffer<float> part (const juce::AudioBuffer<float>& audio, int start, int length)
{
    juce::AudioBuffer<float> piece (2, length);
    for (int channel = 0; channel < 2; ++channel)
        piece.copyFrom (channel, 0, audio, channel, start, length);
    return piece;
}
} // namespace

//==============================================================================
// Bytes that are not a state of ours are refused: the host hears that the load failed (it
// would otherwise believe a broken project or preset loaded), the plug-in keeps what it had and
// does not ask the host to read its values again. Genuine states, older ones too, still load.
TEST_F (ClapFixture, StateLoadRefusesBytesItCannotReadAndChangesNothing)
{
    auto& clap = loadClap();
    setThroughFlush (clap, { { attack, -7.0 }, { mode, 2.0 }, { mix, 63.0 } });
    const auto before = clap.saveState (4096);

    juce::Random random (0x4b72);
    const auto noise = [&random] (size_t size) {
        std::vector<unsigned char> bytes (size);
        for (auto& byte : bytes)
            byte = (unsigned char) random.nextInt (256);
        return bytes;
    };
    const std::string foreignText = "<?xml version=\"1.0\"?>\n<project tempo=\"120\"><track name=\"Drums\"/></project>";
    const std::vector<std::pair<const char*, std::vector<unsigned char>>> unreadable = {
        { "empty", {} },
        { "cut in its header", { before.begin(), before.begin() + 6 } },
        { "cut short", { before.begin(), before.begin() + (std::ptrdiff_t) before.size() / 2 } },
        { "another program's binary XML", binaryXml ("<OtherPlugin gain=\"0.5\"><PARAM id=\"cutoff\" value=\"100\"/></OtherPlugin>") },
        { "XML text without the header", { foreignText.begin(), foreignText.end() } },
        { "64 random bytes", noise (64) },
        { "700 random bytes", noise (700) },
        { "a random body behind a valid header", [&] { auto bytes = before; auto body = noise (before.size() - 8); std::copy (body.begin(), body.end(), bytes.begin() + 8); return bytes; }() },
    };
    for (const auto& [name, bytes] : unreadable)
    {
        const auto rescans = clap.rescans.load();
        EXPECT_FALSE (clap.loadState (bytes, 7)) << name;
        EXPECT_EQ (asText (clap.saveState (4096)), asText (before)) << name;
        EXPECT_EQ (clap.rescans.load(), rescans) << name;
    }

    // An older build's state (no preset attributes, some parameters) and a bare preset name.
    ASSERT_TRUE (clap.loadState (binaryXml ("<PARAMETERS><PARAM id=\"attack\" value=\"3.5\"/></PARAMETERS>")));
    EXPECT_DOUBLE_EQ (valueOf (clap, clapParameterIds[attack]), 3.5);
    EXPECT_DOUBLE_EQ (valueOf (clap, clapParameterIds[mix]), 63.0);
    ASSERT_TRUE (clap.loadState (binaryXml ("<PARAMETERS uiCurrentPresetName=\"Old Kick\"/>")));
    EXPECT_TRUE (asText (clap.saveState()).find ("uiCurrentPresetName=\"Old Kick\"") != std::string::npos);
}

//==============================================================================
// A host that activates the plug-in and then loads the project's state, or loads one between
// two plays, hears the next block start at the loaded values, as a fresh instance made with
// them would: no glide from the values before.
TEST_F (ClapFixture, StateLoadedWhileNotProcessingStartsAtItsValues)
{
    const auto loop = makeDrumLoop (testRate, 1.0);
    auto& source = loadClap();
    // The detector's own settings (mode, focus, sensitivity) stay: what it heard before the
    // load is then the same as in an instance that had these values all along.
    setThroughFlush (source, { { attack, -9.0 }, { sustain, 8.0 }, { punch, 90.0 }, { clip, 70.0 }, { mix, 70.0 }, { output, -4.0 } });
    const auto state = source.saveState (4096);

    // Loaded after activation, before the first play: the VST3 given the state before it
    // plays, bit for bit from the first frame.
    auto vst3 = load (testRate, 256);
    ASSERT_NE (vst3, nullptr);
    setVst3ComponentState (*vst3, state);
    auto& afterActivation = loadClap();
    const auto loadedAfterActivation = renderClap (afterActivation, loop, 256, {}, {}, [&] { ASSERT_TRUE (afterActivation.loadState (state)); });
    EXPECT_EQ (firstDifference (loadedAfterActivation, renderVst3 (*vst3, loop, 256)), -1);

    // The VST3 alike, where its host loads the state after activating it.
    auto lateVst3 = load (testRate, 256);
    ASSERT_NE (lateVst3, nullptr);
    lateVst3->prepareToPlay (testRate, 256);
    setVst3ComponentState (*lateVst3, state);
    juce::AudioBuffer<float> late (loop);
    juce::MidiBuffer midi;
    for (int start = 0; start < late.getNumSamples(); start += 256)
    {
        juce::AudioBuffer<float> view (late.getArrayOfWritePointers(), 2, start, std::min (256, late.getNumSamples() - start));
        lateVst3->processBlock (view, midi);
    }
    lateVst3->releaseResources();
    EXPECT_EQ (firstDifference (late, loadedAfterActivation), -1);

    // Loaded between two plays of one activation: the second play as in an instance that
    // had the values for both.
    const auto half = loop.getNumSamples() / 2;
    const auto first = part (loop, 0, half), second = part (loop, half, loop.getNumSamples() - half);
    auto& between = loadClap();
    ASSERT_TRUE (between.activate (testRate, 256));
    play (between, first, 256);
    ASSERT_TRUE (between.loadState (state, 5));
    const auto afterLoad = play (between, second, 256);
    between.deactivate();

    auto& all = loadClap();
    ASSERT_TRUE (all.loadState (state));
    ASSERT_TRUE (all.activate (testRate, 256));
    play (all, first, 256);
    const auto reference = play (all, second, 256);
    all.deactivate();
    EXPECT_EQ (firstDifference (afterLoad, reference), -1);
}

// A preset change, an undo or a snapshot recalled by the host during playback: the sound goes
// on with the old settings until the new ones apply, never a silent block.
TEST_F (ClapFixture, StatesLoadedWhilePlayingNeverSilenceABlock)
{
    auto& clap = loadClap();
    std::vector<std::vector<unsigned char>> states;
    for (const auto& values : { std::vector<std::pair<int, double>> { { attack, -6.0 }, { mode, 0.0 }, { mix, 80.0 } },
                                std::vector<std::pair<int, double>> { { attack, 9.5 }, { mode, 2.0 }, { mix, 100.0 } } })
    {
        setThroughFlush (clap, values);
        states.push_back (padded (clap.saveState (4096), 20000));
    }

    constexpr uint32_t blockSize = 64;
    ASSERT_TRUE (clap.activate (testRate, blockSize));
    std::vector<float> left (blockSize), right (blockSize);
    float* channels[2] = { left.data(), right.data() };
    std::atomic<bool> loading { false }, stop { false };
    std::atomic<int> blocksDuringLoads { 0 }, silentBlocks { 0 }, totalBlocks { 0 };
    double phase = 0.0;
    int loads = 0;
    bool allLoaded = true;
    clap.onAudioThreadWhile (
        [&] {
            while (! stop.load())
            {
                for (uint32_t i = 0; i < blockSize; ++i, phase += 0.0575)
                    left[i] = right[i] = 0.5f * (float) std::sin (phase);
                const auto duringLoad = loading.load();
                clap.process (channels, channels, blockSize);
                if (juce::FloatVectorOperations::findMaximum (left.data(), (int) blockSize) < 1.0e-3f)
                    ++silentBlocks;
                if (duringLoad && loading.load())
                    ++blocksDuringLoads;
                ++totalBlocks;
            }
        },
        [&] {
            // Until enough blocks have run while a state was loading to tell.
            if (blocksDuringLoads.load() < 50 && loads < 200)
            {
                loading.store (true);
                allLoaded = clap.loadState (states[(size_t) (loads++ % 2)], 4096) && allLoaded;
                loading.store (false);
            }
            else
                stop.store (true);
        });
    clap.deactivate();
    EXPECT_TRUE (allLoaded);
    EXPECT_GE (blocksDuringLoads.load(), 50) << loads << " loads, " << totalBlocks.load() << " blocks";
    EXPECT_EQ (silentBlocks.load(), 0);
}

//==============================================================================
// A value a user types into the host's field for a parameter: what the plug-in prints and its
// ordinary variants are values, anything else is refused rather than read as some value.
TEST_F (ClapFixture, TypedValuesAreReadOrRefused)
{
    auto& clap = loadClap();
    const auto& p = params (clap);
    struct Typed
    {
        ClapParameter parameter;
        const char* text;
        std::optional<double> value;
    };
    const Typed cases[] = {
        { attack, "5.00", 5.0 }, { attack, "+7.5 dB", 7.5 }, { attack, "-3.25db", -3.25 }, { attack, " -12 DB ", -12.0 },
        { attack, "40", 12.0 }, { output, "0", 0.0 },
        { mix, "42.00", 42.0 }, { mix, "42 %", 42.0 }, { sensitivity, "7%", 7.0 },
        { mode, "Punch", 1.0 }, { mode, "smooth", 2.0 }, { mode, "TIGHT", 0.0 }, { mode, "2", 2.0 },
        { focus, "high", 2.0 }, { power, "Off", 0.0 }, { power, "on", 1.0 }, { power, "1", 1.0 },
        { mix, "abc", std::nullopt }, { mix, "", std::nullopt }, { mix, "50 dB", std::nullopt }, { attack, "5 %", std::nullopt },
        { attack, "1.2.3", std::nullopt }, { attack, "nan", std::nullopt }, { attack, "inf", std::nullopt }, { attack, "5 dB!", std::nullopt },
        { mode, "punchy", std::nullopt }, { mode, "3", std::nullopt }, { mode, "1.5", std::nullopt }, { focus, "", std::nullopt },
        { power, "maybe", std::nullopt }, { power, "2", std::nullopt },
    };
    for (const auto& typed : cases)
    {
        double value = -1.0e9;
        const auto read = p.text_to_value (clap.plugin(), clapParameterIds[typed.parameter], typed.text, &value);
        EXPECT_EQ (read, typed.value.has_value()) << '"' << typed.text << '"';
        if (read && typed.value.has_value())
        {
            EXPECT_NEAR (value, *typed.value, 1.0e-4) << '"' << typed.text << '"';
        }
    }
}

//==============================================================================
// A controller's eight knobs, page by page: every id one of ours, each of the seven knobs of
// the panel and the three switches and selectors reachable, the first page full.
TEST_F (ClapFixture, RemoteControlPagesMapTheControllersKnobs)
{
    auto& clap = loadClap();
    const auto* controls = clap.extension<clap_plugin_remote_controls_t> (CLAP_EXT_REMOTE_CONTROLS);
    ASSERT_NE (controls, nullptr);
    EXPECT_EQ (clap.extension<clap_plugin_remote_controls_t> (CLAP_EXT_REMOTE_CONTROLS_COMPAT), controls);
    const auto count = controls->count (clap.plugin());
    ASSERT_GE (count, 1u);

    std::set<clap_id> pageIds, mapped;
    for (uint32_t index = 0; index < count; ++index)
    {
        clap_remote_controls_page_t page {};
        ASSERT_TRUE (controls->get (clap.plugin(), index, &page));
        EXPECT_TRUE (pageIds.insert (page.page_id).second) << page.page_id;
        EXPECT_GT (std::strlen (page.page_name), 0u);
        EXPECT_LT (std::strlen (page.page_name), sizeof (page.page_name));
        EXPECT_FALSE (page.is_for_preset);
        std::set<clap_id> onPage;
        for (const auto id : page.param_ids)
        {
            if (id == CLAP_INVALID_ID)
                continue;
            EXPECT_NE (std::find (std::begin (clapParameterIds), std::end (clapParameterIds), id), std::end (clapParameterIds)) << id;
            EXPECT_TRUE (onPage.insert (id).second) << "twice on page " << page.page_name;
            mapped.insert (id);
        }
        if (index == 0)
        {
            EXPECT_EQ (onPage.size(), 8u);
        }
        std::printf ("[ clap ] remote controls page %u \"%s\" / \"%s\": %zu knobs\n", page.page_id, page.section_name, page.page_name, onPage.size());
    }
    EXPECT_EQ (mapped.size(), std::size (clapParameterIds));
    clap_remote_controls_page_t page {};
    EXPECT_FALSE (controls->get (clap.plugin(), count, &page));
}

//==============================================================================
// The sizes a host may give the editor, at the display scales users run: an answer of
// adjust_size comes back unchanged when asked again, fits in what the host offered unless that
// is below the minimum, keeps the aspect, and the editor set to it reports it exactly.
TEST (ClapEditorSizes, AdjustedSizesAreFixedPointsAtEveryScale)
{
    for (const auto scale : { 1.0, 1.25, 1.5, 2.0, 1.75 })
    {
        ClapEditorSize sizes;
        sizes.minimumWidth = 501;
        sizes.minimumHeight = 311;
        sizes.maximumWidth = 3912;
        sizes.maximumHeight = 2430;
        sizes.aspectRatio = 1304.0 / 810.0;
        sizes.scale = scale;
        const auto smallest = sizes.adjusted (1, 1);
        for (uint32_t width = 300; width <= 6000; width += 7)
            for (const auto height : { width / 2, width * 5 / 8, width * 2 / 3, width })
            {
                const auto adjusted = sizes.adjusted (width, height);
                ASSERT_EQ (sizes.adjusted ((uint32_t) adjusted.width, (uint32_t) adjusted.height), adjusted) << width << "x" << height << " at " << scale;
                ASSERT_EQ (sizes.hostPixels (sizes.logicalFor ((uint32_t) adjusted.width, (uint32_t) adjusted.height)), adjusted);
                if (! (adjusted == smallest))
                {
                    ASSERT_LE (adjusted.width, (int) width);
                    ASSERT_LE (adjusted.height, (int) height);
                }
                const auto logical = sizes.logicalFor (width, height);
                ASSERT_NEAR ((double) logical.width / logical.height, sizes.aspectRatio, 1.0 / logical.height);
                ASSERT_GE (logical.width, sizes.minimumWidth);
                ASSERT_LE (logical.width, sizes.maximumWidth);
            }
        // Not one pixel short of what fits: one logical step more does not fit.
        const auto atHd = sizes.logicalFor (1920, 1080);
        const auto next = sizes.hostPixels ({ (int) std::lround ((atHd.height + 1) * sizes.aspectRatio), atHd.height + 1 });
        EXPECT_TRUE (next.width > 1920 || next.height > 1080) << scale;
    }
}
