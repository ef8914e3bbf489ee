/*
 * Runs the render tool as a user would, as a child process given arguments, and checks its exit
 * code, its combined standard output and error, and the files it leaves behind. The fixture gives
 * each test its own temporary folder holding a stereo, 20000-sample, 16-bit, 44.1 kHz WAV named
 * in.wav, and deletes the folder afterwards. The helpers write and read audio through the
 * framework's WAV and AIFF codecs. Rendered files are compared either with the processor run in
 * this process on the same blocks or with the input itself.
 */
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "support/ProcessorHelpers.h"
#include "support/BuildPaths.h"

// kravell-render as a user runs it: a child process, its exit code, its messages and files.

namespace
{
// What one run of the tool gave; exitCode is -1 when the process could not be started at all.
struct Result
{
    int exitCode;
    juce::String output;
};

Result run (const juce::StringArray& arguments)
{
    juce::StringArray command { buildPaths::renderTool };
    command.addArray (arguments);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start" };
    // The output is read to its end before waiting, so a child that writes a lot is not left
    // blocked on a full pipe; the wait then gives it up to 60 seconds to exit.
    const auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), text };
}

void writeAudio (const juce::File& file, juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    // Deleted first because the file's output stream writes from the end of an existing file.
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    // Once a writer exists it owns the stream, so the pointer is let go only then; if the writer
    // could not be made, the stream is still freed here. The writer finishes the file when it is
    // destroyed at the end of this function.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

// Returns an empty buffer, leaving rate and bits untouched, when the file cannot be read as audio.
juce::AudioBuffer<float> readAudio (const juce::File& file, double& rate, int& bits)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    bits = (int) reader->bitsPerSample;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

// Deterministic because of the fixed seed. Each channel is a sine at 0.05 × (channel + 1) radians
// per sample, loud (amplitude 0.5) for the first 400 of every 4000 samples and 0.1 otherwise, plus
// up to 0.01 of noise. For example, sample 4100 is loud, since 4100 % 4000 = 100, and sample 500
// is quiet.
juce::AudioBuffer<float> testSignal (int channels, int samples)
{
    juce::AudioBuffer<float> audio (channels, samples);
    juce::Random random (5);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            audio.setSample (c, i, (float) std::sin (i * 0.05 * (c + 1)) * 0.5f * (i % 4000 < 400 ? 1.0f : 0.2f) + random.nextFloat() * 0.01f);
    return audio;
}

class RenderTool : public ::testing::Test
{
protected:
    // Provides a unique path that nothing has created yet; SetUp makes it a directory.
    juce::TemporaryFile folderHolder;
    juce::File folder;

    void SetUp() override
    {
        folder = folderHolder.getFile();
        ASSERT_TRUE (folder.createDirectory());
        juce::WavAudioFormat wav;
        writeAudio (folder.getChildFile ("in.wav"), wav, testSignal (2, 20000), 44100.0, 16);
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }
};
} // namespace

TEST_F (RenderTool, RefusesBadInputWithOneLineAndWritesNothing)
{
    folder.getChildFile ("notes.txt").replaceWithText ("not audio");
    juce::WavAudioFormat wav;
    writeAudio (folder.getChildFile ("three.wav"), wav, testSignal (3, 1000), 48000.0, 24);

    struct Case
    {
        juce::StringArray arguments;
        const char* expected;
    };
    // Each case pairs arguments with a fragment of the single message expected; three.wav and
    // notes.txt exist only for the channel-count and not-audio cases.
    const Case cases[] = {
        { {}, "expected an input and an output file" },
        { { path ("missing.wav"), path ("out.wav") }, "no such file" },
        { { path ("notes.txt"), path ("out.wav") }, "not a WAV or AIFF file" },
        { { path ("three.wav"), path ("out.wav") }, "has 3 channels" },
        { { "--set", "volume=3", path ("in.wav"), path ("out.wav") }, "unknown parameter 'volume'" },
        { { "--set", "attack=13", path ("in.wav"), path ("out.wav") }, "must be from -12 to 12" },
        { { "--set", "mix=-1", path ("in.wav"), path ("out.wav") }, "must be from 0 to 100" },
        { { "--set", "attack=loud", path ("in.wav"), path ("out.wav") }, "must be a number from -12 to 12" },
        { { "--set", "mode=Loud", path ("in.wav"), path ("out.wav") }, "must be one of Tight, Punch, Smooth" },
        { { "--set", "focus=3", path ("in.wav"), path ("out.wav") }, "must be one of Low, Full, High" },
        { { "--set", "attack", path ("in.wav"), path ("out.wav") }, "needs ID=VALUE" },
        { { "--block", "0", path ("in.wav"), path ("out.wav") }, "--block must be a whole number" },
        { { "--frobnicate", path ("in.wav"), path ("out.wav") }, "unknown option" },
        { { path ("in.wav"), path ("in.wav") }, "must not be the input" },
        { { path ("in.wav"), path ("nowhere/out.wav") }, "folder does not exist" },
        { { "--preset", "snare snap", path ("in.wav"), path ("out.wav") }, "unknown factory preset 'snare snap'" },
        { { "--user-preset", "Nobody", path ("in.wav"), path ("out.wav") }, "unknown user preset 'Nobody'" },
    };

    for (const auto& c : cases)
    {
        const auto result = run (c.arguments);
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (c.expected)) << result.output;
        // Exactly one line of output once surrounding whitespace is trimmed.
        EXPECT_EQ (juce::StringArray::fromLines (result.output.trim()).size(), 1) << result.output;
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    }

    // The refused in-place render left the input intact, and no temporary file lingers.
    double rate = 0.0;
    int bits = 0;
    EXPECT_EQ (readAudio (folder.getChildFile ("in.wav"), rate, bits).getNumSamples(), 20000);
    // Only in.wav, notes.txt and three.wav are left; no output or temporary file was written.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 3);
    // Hidden files are counted separately, since a temporary file beginning with a dot would
    // escape the count above.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
}

TEST_F (RenderTool, RendersExactlyWhatThePluginComputes)
{
    const auto result = run ({ "--set", "attack=7.5", "--set", "mode=Tight", "--set", "focus=2", "--block", "256", path ("in.wav"), path ("out.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("input peak")) << result.output;
    EXPECT_TRUE (result.output.contains ("output peak")) << result.output;

    double rate = 0.0, inRate = 0.0;
    int bits = 0, inBits = 0;
    const auto rendered = readAudio (folder.getChildFile ("out.wav"), rate, bits);
    auto expected = readAudio (folder.getChildFile ("in.wav"), inRate, inBits);
    EXPECT_EQ (rate, 44100.0);
    // The output is 32-bit although the input is 16-bit, because --keep-format was not given.
    EXPECT_EQ (bits, 32);
    ASSERT_EQ (rendered.getNumChannels(), 2);
    ASSERT_EQ (rendered.getNumSamples(), 20000);

    KravellAudioProcessor processor;
    setPlain (processor, "attack", 7.5f);
    // Plain values are choice indices: mode 0 is Tight, and the tool's focus=2 is the third
    // choice, while focus=3 is refused above.
    setPlain (processor, "mode", 0.0f);
    setPlain (processor, "focus", 2.0f);
    processor.prepareToPlay (44100.0, 256);
    juce::MidiBuffer midi;
    for (int start = 0; start < expected.getNumSamples(); start += 256)
    {
        // Processes the input in place, as 256-sample windows over its own channels. 20000 = 78 ×
        // 256 + 32, so the last block holds 32 samples, matching the tool's --block 256.
        juce::AudioBuffer<float> view (expected.getArrayOfWritePointers(), 2, start, std::min (256, expected.getNumSamples() - start));
        processor.processBlock (view, midi);
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (c, i), expected.getSample (c, i)) << c << ", " << i;
}

TEST_F (RenderTool, KeepFormatAndMonoAiffRoundTrip)
{
    juce::AiffAudioFormat aiff;
    const auto mono = testSignal (1, 9000);
    writeAudio (folder.getChildFile ("mono.aiff"), aiff, mono, 96000.0, 24);

    // At mix 0 the plug-in returns its input bit for bit, so the file survives unchanged.
    const auto result = run ({ "--keep-format", "--set", "mix=0", path ("mono.aiff"), path ("mono.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    double rate = 0.0, inRate = 0.0;
    int bits = 0, inBits = 0;
    const auto rendered = readAudio (folder.getChildFile ("mono.wav"), rate, bits);
    const auto original = readAudio (folder.getChildFile ("mono.aiff"), inRate, inBits);
    // --keep-format keeps the input's rate, bit depth and single channel even though the output is
    // a WAV.
    EXPECT_EQ (rate, 96000.0);
    EXPECT_EQ (bits, 24);
    ASSERT_EQ (rendered.getNumChannels(), 1);
    ASSERT_EQ (rendered.getNumSamples(), original.getNumSamples());
    // The same 24-bit samples, within the one step the AIFF and WAV codecs may round apart.
    for (int i = 0; i < original.getNumSamples(); ++i)
        ASSERT_NEAR (rendered.getSample (0, i), original.getSample (0, i), 1.0f / 8388608.0f) << i;
}

TEST_F (RenderTool, AppliesFactoryAndUserPresets)
{
    // The tool finds user presets under $HOME, so point it at the temporary folder.
    const auto home = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    // Both the preset save and the two runs happen while HOME points at the test folder. The
    // assertions come only after HOME is restored, so a failing one cannot return early and leave
    // it redirected.
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    KravellAudioProcessor author;
    setPlain (author, "mix", 0.0f);
    const auto saved = author.saveUserPreset ("Dry");
    const auto userRun = run ({ "--user-preset", "Dry", path ("in.wav"), path ("dry.wav") });
    const auto factoryRun = run ({ "--preset", "Aggro Parallel", path ("in.wav"), path ("aggro.wav") });
    setenv ("HOME", home.toRawUTF8(), 1);

    ASSERT_TRUE (saved);
    // Where the saved preset went, checked to confirm that the tool and the processor agree on the
    // redirected HOME.
    EXPECT_TRUE (folder.getChildFile (".config/DornelAudio/Kravell/version_" KRAVELL_VERSION "/Presets/Dry.xml").existsAsFile());
    ASSERT_EQ (userRun.exitCode, 0) << userRun.output;
    ASSERT_EQ (factoryRun.exitCode, 0) << factoryRun.output;

    double rate = 0.0;
    int bits = 0;
    const auto input = readAudio (folder.getChildFile ("in.wav"), rate, bits);
    const auto dry = readAudio (folder.getChildFile ("dry.wav"), rate, bits);
    const auto aggro = readAudio (folder.getChildFile ("aggro.wav"), rate, bits);
    ASSERT_EQ (dry.getNumSamples(), input.getNumSamples());
    ASSERT_EQ (aggro.getNumSamples(), input.getNumSamples());

    // Only the first channel is compared with the input.
    float dryDifference = 0.0f, aggroDifference = 0.0f;
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        dryDifference = std::max (dryDifference, std::abs (dry.getSample (0, i) - input.getSample (0, i)));
        aggroDifference = std::max (aggroDifference, std::abs (aggro.getSample (0, i) - input.getSample (0, i)));
    }
    EXPECT_EQ (dryDifference, 0.0f); // the user preset's mix of 0 was applied
    // The factory preset must change some sample by more than 0.01.
    EXPECT_GT (aggroDifference, 0.01f);
}

TEST_F (RenderTool, MakesTheDemoLoop)
{
    const auto result = run ({ "--make-demo", path ("demo.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    double rate = 0.0;
    int bits = 0;
    const auto demo = readAudio (folder.getChildFile ("demo.wav"), rate, bits);
    EXPECT_EQ (demo.getNumChannels(), 2);
    // Eight seconds of stereo at 48 kHz, with a peak above 0.5 and at most 1.
    EXPECT_EQ (demo.getNumSamples(), 8 * 48000);
    EXPECT_GT (demo.getMagnitude (0, demo.getNumSamples()), 0.5f);
    EXPECT_LE (demo.getMagnitude (0, demo.getNumSamples()), 1.0f);
}
