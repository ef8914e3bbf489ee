#pragma once

// What one build of the plug-in leaves for another to compare with: every run writes its
// results into its build folder (host-results/); KRAVELL_OTHER_BUILD_RESULTS names another
// build's (x86-64 against 64-bit ARM).

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

#include "support/BuildPaths.h"

namespace buildresults
{
inline juce::File ownResults()
{
    const juce::File folder (juce::String (buildPaths::buildFolder) + "/host-results");
    folder.createDirectory();
    return folder;
}

/** Another build's results to compare with, or none. */
inline std::optional<juce::File> otherBuildResults()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("KRAVELL_OTHER_BUILD_RESULTS", {});
    if (path.isEmpty())
        return std::nullopt;
    return juce::File (path);
}

inline void writeFloats (const juce::AudioBuffer<float>& audio, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            out.writeFloat (audio.getSample (channel, i)); // little-endian on every machine
    out.flush();
    if (out.getStatus().failed())
        throw std::runtime_error (("cannot write " + file.getFullPathName()).toStdString());
}

inline juce::AudioBuffer<float> readFloats (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        throw std::runtime_error (("cannot read " + file.getFullPathName()).toStdString());
    const auto frames = (int) (bytes.getSize() / (2 * sizeof (float)));
    juce::AudioBuffer<float> audio (2, frames);
    juce::MemoryInputStream in (bytes, false);
    for (int i = 0; i < frames; ++i)
        for (int channel = 0; channel < 2; ++channel)
            audio.setSample (channel, i, in.readFloat());
    return audio;
}

inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start = 0, int end = -1)
{
    float largest = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = start; i < (end < 0 ? a.getNumSamples() : end); ++i)
            largest = std::max (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return largest;
}
} // namespace buildresults
