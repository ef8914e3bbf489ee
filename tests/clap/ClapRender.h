#pragma once

#include "clap/ClapFixture.h"

#include <cstring>

// Audio through the CLAP build on the host's audio thread, as the CLAP tests render it.

inline constexpr double testRate = 48000.0;

/** A parameter change the host makes at a sample of the whole render (a modulation amount
    where modulation is true). */
struct TimedEvent
{
    uint32_t sample;
    int parameter;
    double value;
    bool modulation = false;
};

/** The input through the plug-in on the host's audio thread, in blocks of blockSize that also
    end at each of splitAt, with the events at their samples; into separate output channels,
    as most hosts hand them. The plug-in is activated for it (whileActive runs on the main
    thread after that, before the audio starts) and deactivated after. */
inline juce::AudioBuffer<float> renderClap (ClapHost& host, const juce::AudioBuffer<float>& input, uint32_t blockSize,
                                     const std::vector<TimedEvent>& events = {}, const std::vector<uint32_t>& splitAt = {},
                                     const std::function<void()>& whileActive = {})
{
    const auto total = (uint32_t) input.getNumSamples();
    juce::AudioBuffer<float> output (2, (int) total);
    output.clear();
    if (! host.activate (testRate, blockSize))
    {
        ADD_FAILURE() << "activate failed";
        return output;
    }
    if (whileActive)
        whileActive();
    host.onAudioThread ([&] {
        size_t next = 0;
        for (uint32_t start = 0; start < total;)
        {
            auto end = std::min (start + blockSize, total);
            for (auto split : splitAt)
                if (split > start && split < end)
                    end = split;
            ClapHost::EventList in;
            for (; next < events.size() && events[next].sample < end; ++next)
            {
                const auto& event = events[next];
                const auto time = event.sample > start ? event.sample - start : 0u;
                if (event.modulation)
                    in.add (ClapHost::modulationEvent (clapParameterIds[event.parameter], time, event.value));
                else
                    in.add (ClapHost::valueEvent (clapParameterIds[event.parameter], time, event.value));
            }
            const float* inputs[2] = { input.getReadPointer (0, (int) start), input.getReadPointer (1, (int) start) };
            float* outputs[2] = { output.getWritePointer (0, (int) start), output.getWritePointer (1, (int) start) };
            if (host.process (const_cast<float* const*> (inputs), outputs, end - start, &in) != CLAP_PROCESS_CONTINUE)
                ADD_FAILURE() << "process failed at sample " << start;
            start = end;
        }
    });
    host.deactivate();
    return output;
}

/** The same input through the hosted VST3 in blocks of blockSize. */
inline juce::AudioBuffer<float> renderVst3 (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> audio (input);
    plugin.prepareToPlay (testRate, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, std::min (blockSize, audio.getNumSamples() - start));
        plugin.processBlock (view, midi);
    }
    plugin.releaseResources();
    return audio;
}

/** The first sample (of either channel) at which two renders differ, or -1. */
inline int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
        for (int channel = 0; channel < 2; ++channel)
            if (std::memcmp (a.getReadPointer (channel, i), b.getReadPointer (channel, i), sizeof (float)) != 0)
                return i;
    return a.getNumSamples() == b.getNumSamples() ? -1 : std::min (a.getNumSamples(), b.getNumSamples());
}

/** Sets parameters through the host's flush, as a host does with nothing playing. */
inline void setThroughFlush (ClapHost& host, const std::vector<std::pair<int, double>>& values)
{
    ClapHost::EventList in, out;
    for (const auto& [parameter, value] : values)
        in.add (ClapHost::valueEvent (clapParameterIds[parameter], 0, value));
    host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->flush (host.plugin(), in.input(), out.output());
}
