/*
 * Checks KravellAudioProcessor's processBlock in five ways: after power or mix goes to 0 the
 * output lands bit for bit on the input, meters follow the block's level and decay by a fixed
 * factor per block, a mono layout still meters and shapes channel 0, non-finite or huge input
 * leaves later output finite, and a host block processed in pieces meters the same as one
 * processed whole. The helpers make seeded noise, run one block with an empty MIDI buffer, and
 * find where output starts matching input sample for sample. Every test calls prepareToPlay before
 * its first block.
 */
#include <gtest/gtest.h>

#include "support/ProcessorHelpers.h"

namespace
{
// Each sample is uniform in [-level, level) and fixed by the seed, so a copy of the buffer can be
// compared sample for sample after processing.
juce::AudioBuffer<float> noise (int channels, int samples, int seed, float level = 0.5f)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * level);
    return buffer;
}

void process (KravellAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

/** Index of the first sample from which every later sample of every channel equals the input. */
int firstSampleOfDryTail (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input)
{
    // Scanning runs backward from the end. If the last sample already differs, the result is
    // getNumSamples(); if every sample matches, it is 0.
    int first = output.getNumSamples();
    for (int i = output.getNumSamples() - 1; i >= 0; --i)
    {
        bool equal = true;
        for (int c = 0; c < output.getNumChannels(); ++c)
            equal = equal && std::equal_to<float>() (output.getSample (c, i), input.getSample (c, i));
        if (! equal)
            break;
        // Reached only while every sample from i to the end has matched on all channels.
        first = i;
    }
    return first;
}
} // namespace

TEST (Processing, PowerOffAndMixZeroLandBitIdenticalOnTheInputAfterTheirRamps)
{
    struct Case
    {
        const char* id;
        double sampleRate;
        int rampSamples;
    };
    // Power fades over floor (0.02 x rate) samples, mix over floor (0.03 x rate).
    for (const auto& c : { Case { "power", 48000.0, 960 }, Case { "mix", 44100.0, 1323 } })
    {
        SCOPED_TRACE (c.id);
        KravellAudioProcessor processor;
        processor.prepareToPlay (c.sampleRate, 4096);
        // One block is run at the default settings first, so the parameter change below takes
        // effect in the second block.
        auto warmUp = noise (2, 4096, 1);
        process (processor, warmUp);

        setPlain (processor, c.id, 0.0f);
        // A different seed from the warm-up, so the output cannot match the input because of
        // leftover signal.
        const auto input = noise (2, 4096, 2);
        auto output = input;
        process (processor, output);

        // For power at 48 kHz, 0.02 × 48000 = 960 steps run over indices 0 to 959, and the last
        // step already equals the input.
        EXPECT_EQ (firstSampleOfDryTail (output, input), c.rampSamples - 1); // the last ramp step lands on 0
        EXPECT_GT (processor.getOutputMeter (0), 0.0f); // meters keep running
    }
}

TEST (Processing, MetersFromASingleSampleAndEmptyBlocks)
{
    KravellAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    process (processor, silence);
    // Silence reads exactly 0, not merely a small value.
    EXPECT_EQ (processor.getInputMeter (0), 0.0f);

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    block.setSample (0, 100, 0.0316228f); // -30 dBFS
    process (processor, block);
    // A single -30 dBFS sample in 512 still reads 0.5, so the meter follows the block's peak
    // rather than an average over the block.
    EXPECT_NEAR (processor.getInputMeter (0), 0.5f, 1e-4f);
    EXPECT_EQ (processor.getInputMeter (1), 0.0f);

    silence.clear();
    process (processor, silence);
    // A silent block only decays the reading: 0.5 × 0.86 = 0.43.
    EXPECT_NEAR (processor.getInputMeter (0), 0.43f, 1e-4f);

    // A block of 0 samples advances nothing and only decays the meters.
    juce::AudioBuffer<float> empty (2, 0);
    process (processor, empty);
    // The empty block decays once more: 0.43 × 0.86 ≈ 0.370.
    EXPECT_NEAR (processor.getInputMeter (0), 0.5f * 0.86f * 0.86f, 1e-4f);
}

TEST (Processing, MonoProcessesChannelZeroAndDecaysChannelOnesMeters)
{
    KravellAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto stereo = noise (2, 512, 5);
    process (processor, stereo);
    // Channel 1's readings from the stereo block are the starting point for the decay checks
    // below.
    const auto before = processor.getInputMeter (1);
    const auto outputBefore = processor.getOutputMeter (1);
    ASSERT_GT (before, 0.5f);

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor.setBusesLayout (mono));
    // Prepared again after the layout change, before any mono block.
    processor.prepareToPlay (48000.0, 512);

    for (int block = 1; block <= 3; ++block)
    {
        auto buffer = noise (1, 512, 6 + block);
        const auto input = buffer;
        process (processor, buffer);
        // Mono feeds channel 1 no audio, so its meters only decay: after block n they read before
        // × 0.86^n, about 0.636 × before after the third block.
        EXPECT_NEAR (processor.getInputMeter (1), before * std::pow (0.86f, (float) block), 1e-5f);
        EXPECT_NEAR (processor.getOutputMeter (1), outputBefore * std::pow (0.86f, (float) block), 1e-5f);
        EXPECT_GT (processor.getInputMeter (0), 0.5f);
        EXPECT_NE (buffer.getSample (0, 300), input.getSample (0, 300)); // channel 0 is shaped
    }
}

TEST (Processing, NonFiniteInputNeverPoisonsTheEngine)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    for (auto focus : { 0.0f, 1.0f, 2.0f })
    {
        for (auto value : bad)
        {
            KravellAudioProcessor processor;
            // Focus is set before prepareToPlay, so each of the three values is in effect from the
            // first block.
            setPlain (processor, "focus", focus);
            processor.prepareToPlay (48000.0, 512);
            auto buffer = noise (2, 512, 11);
            // One bad value near each end of the block, on different channels.
            buffer.setSample (0, 10, value);
            buffer.setSample (1, 500, value);
            process (processor, buffer);

            // Finite input again: finite output from the very next block (well within 0.5 s).
            for (int block = 0; block < 4; ++block)
            {
                auto next = noise (2, 512, 12 + block);
                process (processor, next);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        ASSERT_TRUE (std::isfinite (next.getSample (c, i))) << value << " focus " << focus;
            }
            EXPECT_TRUE (std::isfinite (processor.getInputMeter (0)));
            EXPECT_TRUE (std::isfinite (processor.getOutputMeter (1)));
        }
    }
}

TEST (Processing, HugeFiniteInputGivesFiniteOutput)
{
    KravellAudioProcessor processor;
    setPlain (processor, "attack", 12.0f);
    setPlain (processor, "output", 12.0f);
    processor.prepareToPlay (48000.0, 256);
    for (int block = 0; block < 8; ++block)
    {
        auto buffer = noise (2, 256, 20 + block, 1.0f);
        // Every third sample becomes ±1e20 on a channel chosen by i % 2. Squaring 1e20 overflows
        // float (max about 3.4e38), so any unguarded square or sum would turn infinite.
        for (int i = 0; i < 256; i += 3)
            buffer.setSample (i % 2, i, (i % 4 == 0 ? 1e20f : -1e20f));
        process (processor, buffer);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << "block " << block << " sample " << i;
    }
}

// A format adapter renders one host block in pieces, split at the host's events: the meters
// see one block, decaying once, as when the block comes whole (the VST3's).
TEST (Processing, MetersDecayOncePerHostBlockHoweverTheBlockIsSplit)
{
    KravellAudioProcessor whole, split;
    whole.prepareToPlay (48000.0, 512);
    split.prepareToPlay (48000.0, 512);
    const auto loud = noise (2, 512, 7, 0.9f);
    for (int block = 0; block < 12; ++block)
    {
        // Only block 0 is loud; the eleven silent blocks after it test decay alone.
        auto a = block == 0 ? loud : juce::AudioBuffer<float> (2, 512);
        if (block != 0)
            a.clear();
        auto b = a;
        process (whole, a);
        // beginSplitBlock and endSplitBlock bracket the pieces of one host block, so the meters
        // decay once per bracket.
        split.beginSplitBlock();
        // The pieces are 100 + 1 + 411 = 512 samples, including a piece of a single sample.
        for (const auto& [start, length] : { std::pair { 0, 100 }, std::pair { 100, 1 }, std::pair { 101, 411 } })
        {
            // A view onto b's own channel data from start, so each piece is processed in place.
            juce::AudioBuffer<float> piece (b.getArrayOfWritePointers(), 2, start, length);
            process (split, piece);
        }
        split.endSplitBlock();
        for (int channel = 0; channel < 2; ++channel)
        {
            // Exact equality: splitting the block must not change a single meter value.
            ASSERT_EQ (split.getInputMeter (channel), whole.getInputMeter (channel)) << "block " << block;
            ASSERT_EQ (split.getOutputMeter (channel), whole.getOutputMeter (channel)) << "block " << block;
        }
    }
    EXPECT_GT (whole.getInputMeter (0), 0.0f);
    // After eleven silent blocks the meter has decayed but not reached 0, so the matching readings
    // above were not all zeros.
    EXPECT_LT (whole.getInputMeter (0), 0.5f);
}
