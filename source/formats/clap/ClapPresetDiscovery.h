#pragma once

#include "formats/clap/ClapApi.h"
#include "presets/PresetFileStore.h"

#include <optional>

/** The preset-discovery factory of Kravell.clap: one provider that lists the eight factory
    presets (inside the plug-in, each by its name) and the user's presets (the files of the
    user preset folder the editor reads). It needs no plug-in instance and no message thread,
    so a host can index the presets on any thread, or in a process of its own. */
const clap_preset_discovery_factory_t& clapPresetDiscoveryFactory();

/** A preset as the editor's preset menu names it. */
struct ClapPresetChoice
{
    bool isFactory = false;
    juce::String name;
};

/** What a host's location and load key point at: a preset the provider lists, or why there is
    none (a message for the host, and the system's error where one applies). */
struct ClapPresetLookup
{
    std::optional<ClapPresetChoice> preset;
    juce::String error;
    int32_t osError = 0;
};

/** Finds the preset a host names by a location and load key the provider gave it, among the
    factory presets and the presets of this store's folder, read as the editor reads them. */
ClapPresetLookup findClapPreset (uint32_t locationKind, const char* location, const char* loadKey, const PresetFileStore& store);
