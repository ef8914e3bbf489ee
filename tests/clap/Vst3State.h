#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <stdexcept>
#include <string>
#include <vector>

// The state a hosted VST3 of the same processor holds, to compare the CLAP's with.

/** Saved state, readable in a failure's message (the binary XML's header and text). */
inline std::string asText (const std::vector<unsigned char>& bytes) { return { bytes.begin(), bytes.end() }; }

/** The component state of a hosted VST3 (the framework's hosting keeps it in base64 inside
    its own XML), and the same put back. */
inline std::vector<unsigned char> vst3ComponentState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock component;
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr || ! component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()))
        throw std::runtime_error ("no component state");
    const auto* bytes = static_cast<const unsigned char*> (component.getData());
    return { bytes, bytes + component.getSize() };
}

inline void setVst3ComponentState (juce::AudioPluginInstance& plugin, const std::vector<unsigned char>& state)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = xml->getChildByName ("IComponent");
    component->deleteAllTextElements();
    component->addTextElement (juce::MemoryBlock (state.data(), state.size()).toBase64Encoding());
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*xml, changed);
    plugin.setStateInformation (changed.getData(), (int) changed.getSize());
}

/** The processor's own bytes at the start of a VST3 component state (its binary XML: magic,
    length, text and its final zero); the framework's wrapper may add private data after them. */
inline std::vector<unsigned char> processorPart (const std::vector<unsigned char>& component)
{
    if (component.size() < 8)
        return component;
    const auto length = juce::ByteOrder::littleEndianInt (component.data() + 4);
    return { component.begin(), component.begin() + (std::ptrdiff_t) std::min<size_t> (component.size(), 8 + (size_t) length + 1) };
}
