// Kravell.clap as CLAP hosts meet it: what it declares, how its parameters, automation and
// modulation sound, and its state, against the VST3 build of the same processor.

#include "clap/ClapRender.h"
#include "clap/Vst3State.h"
#include "host/BuildResults.h"
#include "render/DrumLoop.h"

//==============================================================================
TEST_F (ClapFixture, FactoryDescribesOneStereoEffectWithoutLatency)
{
    // The module's factory must list exactly one plug-in, and the fixture's host has already
    // created it, so its descriptor can be read directly.
    auto& host = loadClap();
    ASSERT_EQ (host.factory()->get_plugin_count (host.factory()), 1u);
    const auto& descriptor = *host.plugin()->desc;
    EXPECT_STREQ (descriptor.id, "audio.dornel.kravell");
    EXPECT_STREQ (descriptor.name, "Kravell");
    EXPECT_STREQ (descriptor.vendor, "Dornel Audio");
    EXPECT_STREQ (descriptor.version, "1.0.0");
    EXPECT_STREQ (descriptor.url, "https://dornel.audio/plugins/kravell");
    EXPECT_STREQ (descriptor.support_url, "https://dornel.audio");
    EXPECT_GT (std::strlen (descriptor.description), 10u);
    std::vector<std::string> features;
    // The loop stops either on a null features pointer or on the null entry that ends the array,
    // so a descriptor with no features gives an empty list and fails the comparison instead of
    // crashing.
    for (auto** feature = descriptor.features; feature != nullptr && *feature != nullptr; ++feature)
        features.emplace_back (*feature);
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "transient-shaper", "stereo" }));
    std::printf ("[ clap ] %s \"%s\" by %s, version %s, %s; %s\n", descriptor.id, descriptor.name, descriptor.vendor, descriptor.version,
                 descriptor.url, descriptor.description);

    const auto* ports = host.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);
    // The input direction (true) and the output direction (false) must each show exactly one main
    // stereo port of two channels; asking for index 1 must fail, so no extra port is hidden behind
    // the first.
    for (const auto isInput : { true, false })
    {
        ASSERT_EQ (ports->count (host.plugin(), isInput), 1u);
        clap_audio_port_info_t info {};
        ASSERT_TRUE (ports->get (host.plugin(), 0, isInput, &info));
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_NE (info.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        EXPECT_EQ (info.in_place_pair, 0u);
        EXPECT_FALSE (ports->get (host.plugin(), 1, isInput, &info));
    }
    const auto* latency = host.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    ASSERT_NE (latency, nullptr);
    // A reported latency of zero samples means hosts apply no delay compensation to this effect.
    EXPECT_EQ (latency->get (host.plugin()), 0u);
}

TEST_F (ClapFixture, ParametersAreTheVst3sTenWithTheirTexts)
{
    auto& host = loadClap();
    auto vst3 = load();
    ASSERT_NE (vst3, nullptr);
    const auto& p = params (host);
    ASSERT_EQ (p.count (host.plugin()), 10u);
    const auto& vst3Parameters = vst3->getParameters();

    // The CLAP parameters are compared index by index with the VST3 parameter at the same index,
    // so both lists must keep the same order as well as the same ids and names.
    for (uint32_t i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (i);
        clap_param_info_t info {};
        ASSERT_TRUE (p.get_info (host.plugin(), i, &info));
        auto* reference = dynamic_cast<juce::HostedAudioProcessorParameter*> (vst3Parameters[(int) i]);
        ASSERT_NE (reference, nullptr);
        EXPECT_EQ (info.id, clapParameterIds[i]);
        EXPECT_EQ (juce::String (info.id), reference->getParameterID());
        EXPECT_EQ (juce::String::fromUTF8 (info.name), reference->getName (100));

        // Only power, mode and focus are stepped; they carry the stepped flag and no modulatable
        // flag, while the other seven are modulatable and not stepped.
        const auto stepped = i == power || i == mode || i == focus;
        EXPECT_EQ (info.flags, CLAP_PARAM_IS_AUTOMATABLE | (stepped ? CLAP_PARAM_IS_STEPPED : CLAP_PARAM_IS_MODULATABLE));
        // Plain values: the VST3's normalised default and steps on the same linear range.
        EXPECT_NEAR ((info.default_value - info.min_value) / (info.max_value - info.min_value), reference->getDefaultValue(), 1.0e-6);
        if (stepped)
        {
            // The step count follows from the plain range: a range of 0 to 2 gives (int) 2 + 1 = 3
            // steps. Because the cast truncates, the plain bounds of a stepped parameter have to
            // be whole numbers.
            EXPECT_EQ (reference->getNumSteps(), (int) (info.max_value - info.min_value) + 1);
        }

        double value = 0.0;
        EXPECT_TRUE (p.get_value (host.plugin(), info.id, &value));
        EXPECT_DOUBLE_EQ (value, info.default_value);

        // The texts the VST3 shows, and back.
        for (const auto fraction : { 0.0, 0.25, 0.5, 0.8, 1.0 })
        {
            const auto plain = info.min_value + fraction * (info.max_value - info.min_value);
            const auto normalised = stepped ? (float) std::round (plain - info.min_value) / (float) (info.max_value - info.min_value) : (float) fraction;
            char text[CLAP_NAME_SIZE] {};
            ASSERT_TRUE (p.value_to_text (host.plugin(), info.id, stepped ? std::round (plain) : plain, text, sizeof (text)));
            EXPECT_EQ (juce::String::fromUTF8 (text), reference->getText (normalised, 100)) << fraction;
            double parsed = -1.0e9;
            ASSERT_TRUE (p.text_to_value (host.plugin(), info.id, text, &parsed));
            // The parsed value may differ from the plain value by up to 0.006, which allows for
            // the rounding in the displayed text; a stepped value has to parse back to its rounded
            // step.
            EXPECT_NEAR (parsed, stepped ? std::round (plain) : plain, 0.006) << text;
        }
        // As a host lists it (the table the closing notes and manual quote).
        char defaultText[CLAP_NAME_SIZE] {};
        p.value_to_text (host.plugin(), info.id, info.default_value, defaultText, sizeof (defaultText));
        std::printf ("[ clap ] %10u  %-12s %7.2f .. %7.2f  default %7.2f (%s)  %s\n", info.id, info.name, info.min_value, info.max_value,
                     info.default_value, defaultText, stepped ? "stepped, automatable" : "automatable, modulatable");

        // Even a four-byte buffer must succeed, and the text must end inside it with its
        // terminator, so a long text is cut short rather than written past the end.
        char tiny[4] {};
        EXPECT_TRUE (p.value_to_text (host.plugin(), info.id, info.max_value, tiny, sizeof (tiny)));
        EXPECT_LT (std::strlen (tiny), sizeof (tiny));
    }
    clap_param_info_t info {};
    // Index 10 is one past the last parameter, so get_info must refuse it; an id that is not a
    // parameter's must likewise make get_value fail.
    EXPECT_FALSE (p.get_info (host.plugin(), 10, &info));
    double value = 0.0;
    EXPECT_FALSE (p.get_value (host.plugin(), 12345, &value));
}

TEST_F (ClapFixture, StateMovesBetweenTheVst3AndTheClapAndSoundsTheSame)
{
    const auto loop = makeDrumLoop (testRate, 3.0);
    auto& clap = loadClap();
    auto vst3 = load (testRate, 512);
    ASSERT_NE (vst3, nullptr);

    // The defaults sound the same, bit for bit.
    EXPECT_EQ (firstDifference (renderClap (clap, loop, 512), renderVst3 (*vst3, loop, 512)), -1);

    // A session saved with the VST3 (every parameter moved, a preset named) opens in the CLAP.
    const float moved[10] = { 1.0f, 0.0f, 0.9f, 0.2f, 0.35f, 1.0f, 0.7f, 0.6f, 0.8f, 0.4f };
    for (int i = 0; i < 10; ++i)
        vst3->getParameters()[i]->setValueNotifyingHost (moved[i]);
    // Only the processor's part of the VST3 component state is handed to the CLAP, so both builds
    // must share that format.
    const auto fromVst3 = processorPart (vst3ComponentState (*vst3));
    ASSERT_TRUE (clap.loadState (fromVst3));
    // Loading a state asks the host for exactly one rescan; parameter values changed from outside,
    // so the host must reread them.
    EXPECT_EQ (clap.rescans.load(), 1);
    // The CLAP's saved state compares equal as text with the VST3 state it loaded, so nothing is
    // lost or reordered on the way through.
    EXPECT_EQ (asText (clap.saveState()), asText (fromVst3));
    EXPECT_EQ (firstDifference (renderClap (clap, loop, 512), renderVst3 (*vst3, loop, 512)), -1);

    // And one saved with the CLAP opens in a fresh VST3.
    setThroughFlush (clap, { { mode, 2.0 }, { attack, -7.25 }, { mix, 42.0 }, { output, 3.5 } });
    // An argument of 1 makes the save write one byte per stream call, the most fragmented stream a
    // host could offer.
    const auto fromClap = clap.saveState (1);
    auto otherVst3 = load (testRate, 512);
    setVst3ComponentState (*otherVst3, fromClap);
    EXPECT_EQ (asText (processorPart (vst3ComponentState (*otherVst3))), asText (fromClap));
    // The render uses 480-sample blocks while the VST3 was loaded for 512, which checks that a
    // block shorter than the maximum still renders alike.
    EXPECT_EQ (firstDifference (renderClap (clap, loop, 480), renderVst3 (*otherVst3, loop, 480)), -1);
}

//==============================================================================
class ClapAutomation : public ClapFixture, public ::testing::WithParamInterface<uint32_t>
{
};

TEST_P (ClapAutomation, EventsTakeEffectAtTheirSample)
{
    const auto blockSize = GetParam();
    const auto loop = makeDrumLoop (testRate, 0.5);
    const auto plain = renderClap (loadClap(), loop, blockSize);

    // Odd offsets, three parameters; each sample before the first event is untouched, and the
    // render equals one whose blocks begin where the events fall.
    const std::vector<TimedEvent> events = { { 4099, output, -6.0 }, { 9001, attack, 11.5 }, { 9001, sustain, -9.0 }, { 15013, mode, 0.0 } };
    auto& clap = loadClap();
    const auto automated = renderClap (clap, loop, blockSize, events);
    // The first difference falls exactly on sample 4099, the output event. With 480-sample blocks
    // that sample lies inside the ninth block (8 × 480 + 259), so the event has to take effect in
    // the middle of a block.
    EXPECT_EQ (firstDifference (plain, automated), 4099);
    // The last argument gives the samples where blocks are split; matching that render proves that
    // an event inside a block acts as if the block began there.
    const auto splitThere = renderClap (loadClap(), loop, blockSize, events, { 4099, 9001, 15013 });
    EXPECT_EQ (firstDifference (automated, splitThere), -1);

    // The last value of a parameter is what get_value reports.
    EXPECT_DOUBLE_EQ (valueOf (clap, clapParameterIds[attack]), 11.5);
    // Mode ends at 0.0 from its single event at 15013, and attack keeps the 11.5 it was set to.
    EXPECT_DOUBLE_EQ (valueOf (clap, clapParameterIds[mode]), 0.0);
}

// A block size of 1 makes every sample its own block; 17 puts event offsets at uneven positions
// inside blocks.
INSTANTIATE_TEST_SUITE_P (BlockSizes, ClapAutomation, ::testing::Values (1u, 17u, 32u, 480u));

TEST_F (ClapFixture, ModulationMovesTheSoundButNotTheParameter)
{
    const auto loop = makeDrumLoop (testRate, 1.0);
    auto& clap = loadClap();
    const auto stateBefore = clap.saveState();
    const auto attackBase = valueOf (clap, clapParameterIds[attack]);
    const auto plain = renderClap (clap, loop, 256);

    // Attack 5 dB, modulated by +6 dB from sample 3001: the sound of 11 dB there, and the
    // parameter, the editor's value and the state stay at 5.
    const auto modulated = renderClap (clap, loop, 256, { { 3001, attack, 6.0, true } });
    EXPECT_EQ (firstDifference (plain, modulated), 3001);
    // After the modulated render, both the reported value and the saved state equal the ones taken
    // before modulation.
    EXPECT_DOUBLE_EQ (valueOf (clap, clapParameterIds[attack]), attackBase);
    EXPECT_EQ (clap.saveState(), stateBefore);

    // Modulation adds to the base value: +6 sounds exactly like automation that sets attack to
    // base + 6.
    EXPECT_EQ (firstDifference (modulated, renderClap (loadClap(), loop, 256, { { 3001, attack, attackBase + 6.0 } })), -1);

    // Held to the range: +40 dB sounds as the maximum does. It stays through a new
    // activation (a host changing its sample rate or block size does not send it again), until
    // the host sends another; a modulation of zero ends it.
    auto& clamped = loadClap();
    // A modulation of +40 sounds the same as attack set to 12 directly, so the base plus the
    // modulation is held to 12, the top of the range used here.
    EXPECT_EQ (firstDifference (renderClap (clamped, loop, 256, { { 0, attack, 40.0, true } }), renderClap (loadClap(), loop, 256, { { 0, attack, 12.0 } })), -1);
    auto& atMaximum = loadClap();
    setThroughFlush (atMaximum, { { attack, 12.0 } });
    EXPECT_EQ (firstDifference (renderClap (clamped, loop, 256), renderClap (atMaximum, loop, 256)), -1);
    // At a block size of 64 the clamped instance still matches the one at maximum, so the
    // modulation outlives the new activation.
    EXPECT_EQ (firstDifference (renderClap (clamped, loop, 64), renderClap (atMaximum, loop, 64)), -1);
    renderClap (clamped, loop, 256, { { 0, attack, 0.0, true } });
    // After the zero modulation event in the previous render, the instance sounds exactly as it
    // did before any modulation.
    EXPECT_EQ (firstDifference (renderClap (clamped, loop, 256), plain), -1);
    EXPECT_EQ (firstDifference (renderClap (clamped, loop, 256, { { 0, attack, 9.0, true }, { 2000, attack, 0.0, true } }), plain), 0);
    const auto ended = renderClap (loadClap(), loop, 256, { { 0, attack, 3.0, true }, { 100, attack, 0.0, true } });
    // A modulation of 3 from sample 0 that is ended at sample 100 still changes the sound from
    // sample 0 onward.
    EXPECT_EQ (firstDifference (ended, plain), 0);
}

//==============================================================================
TEST_F (ClapFixture, StateRoundTripsThroughStreamsOfAnySize)
{
    auto& first = loadClap();
    setThroughFlush (first, { { power, 0.0 }, { focus, 0.0 }, { sensitivity, 12.34 }, { clip, 99.0 } });
    const auto saved = first.saveState (4096);
    ASSERT_GT (saved.size(), 100u);
    // The saved bytes do not depend on how much is written per stream call; 4096 and 1 byte per
    // call give the same state.
    EXPECT_EQ (first.saveState (1), saved);
    // The state is read 1, 3, 7 or 4096 bytes per stream call, and every instance must rebuild the
    // same state from it.
    for (const size_t bytesPerCall : std::initializer_list<size_t> { 1, 3, 7, 4096 })
    {
        auto& other = loadClap();
        ASSERT_TRUE (other.loadState (saved, bytesPerCall));
        EXPECT_EQ (other.saveState (3), saved) << bytesPerCall;
        // Sensitivity set to 12.34 comes back within 1e-5 after a round trip through the state.
        EXPECT_NEAR (valueOf (other, clapParameterIds[sensitivity]), 12.34, 1.0e-5);
        EXPECT_DOUBLE_EQ (valueOf (other, clapParameterIds[power]), 0.0);
    }
}

// The demo loop with automation at odd samples and modulation, written for other builds to
// compare with (64-bit ARM against x86-64) and held to theirs where one is named.
TEST_F (ClapFixture, DemoLoopWithSampleExactAutomationRendersAlikeOnEveryBuild)
{
    const auto loop = makeDrumLoop (testRate, 8.0);
    // The mix events are modulation: -40 from sample 150001, ended by zero at 300007. The other
    // events, all on odd samples, are plain automation.
    const std::vector<TimedEvent> events = { { 22001, attack, 10.0 }, { 60007, sustain, -8.5 }, { 91003, mode, 0.0 }, { 120011, punch, 85.0 },
                                             { 150001, mix, -40.0, true }, { 200003, focus, 2.0 }, { 260009, output, -3.0 }, { 300007, mix, 0.0, true } };
    const auto automated = renderClap (loadClap(), loop, 256, events);
    // Every sample of both channels must be finite before the render is written or compared.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < automated.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (automated.getSample (channel, i)));
    // The render is written to this build's results folder, so a build on another architecture can
    // compare with it.
    buildresults::writeFloats (automated, buildresults::ownResults().getChildFile ("clap-demo-loop-automated.f32"));

    // The comparison runs only when another build's results have been named.
    if (const auto other = buildresults::otherBuildResults())
    {
        const auto reference = buildresults::readFloats (other->getChildFile ("clap-demo-loop-automated.f32"));
        ASSERT_EQ (reference.getNumSamples(), automated.getNumSamples()) << other->getFullPathName();
        const auto peak = std::max (reference.getMagnitude (0, 0, reference.getNumSamples()), reference.getMagnitude (1, 0, reference.getNumSamples()));
        // A peak above 0.1 means the relative difference is not measured against near silence.
        ASSERT_GT (peak, 0.1f);
        // The difference is taken relative to the peak: a largest difference of 2e-6 at a peak of
        // 0.5 gives 4e-6, which is within the limit of 1e-5.
        const auto relative = buildresults::largestDifference (automated, reference) / peak;
        std::cout << "the CLAP's automated demo loop against the build in " << other->getFullPathName()
                  << ": largest difference " << juce::String (relative, 9, true) << " of the peak" << std::endl;
        EXPECT_LE (relative, 1.0e-5f);
    }
}
