#pragma once

#include "claphost/ClapModule.h"

#include <optional>
#include <string>
#include <vector>

/** A crawl of a module's presets as a host's preset browser makes it: through the entry's
    preset-discovery factory alone, with no plug-in instance. Each provider is created and
    initialised, every location it declares is crawled (a folder walked for the file types it
    declares, as hosts walk it), and it is destroyed. Whatever a validating host would refuse
    is kept as an error: a declaration or preset that breaks the interface's rules, a call on
    another thread than the crawl's, a provider whose descriptor differs from the factory's,
    a preset for a plug-in the module does not make. */
struct PresetCrawl
{
    struct Provider
    {
        std::string id, name, vendor;
    };
    struct Location
    {
        uint32_t kind = 0, flags = 0;
        std::string name;
        std::optional<std::string> location;
    };
    struct Preset
    {
        uint32_t locationKind = 0;
        std::optional<std::string> location, loadKey;
        std::string name;
        std::vector<std::string> pluginIds; // "abi:id"
        uint32_t flags = 0;                 // its own, or else its location's
    };

    std::vector<Provider> providers;
    std::vector<std::string> fileExtensions;
    std::vector<Location> locations;
    std::vector<Preset> presets;
    std::vector<std::string> errors;
};

/** Crawls on the calling thread, which the provider must keep to for every call it makes. */
PresetCrawl crawlPresets (const ClapModule& module);

/** The crawl as lines of tab-separated fields ("provider", "filetype", "location", "preset",
    "error"), as kravell-clap-crawl prints it; and read back from them. */
std::string describePresetCrawl (const PresetCrawl& crawl);
PresetCrawl parsePresetCrawl (const std::string& text);
