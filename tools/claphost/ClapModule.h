#pragma once

#include "formats/clap/ClapApi.h"

#include <string>

/** A .clap module as a host opens it: loaded, its entry found and initialised with the
    module's path, then deinitialised and unloaded when this goes. What a host reaches through
    it alone (its factories) needs no plug-in instance. */
class ClapModule final
{
public:
    explicit ClapModule (const std::string& path);
    ~ClapModule();

    ClapModule (const ClapModule&) = delete;
    ClapModule& operator= (const ClapModule&) = delete;

    /** Empty when the module loaded and its entry was initialised. */
    const std::string& error() const noexcept { return failure; }

    /** The initialised entry, or null. */
    const clap_plugin_entry_t* entry() const noexcept { return initialised ? moduleEntry : nullptr; }

    /** The factory the entry gives for this id, or null. */
    template <typename Factory>
    const Factory* factory (const char* id) const
    {
        return entry() != nullptr ? static_cast<const Factory*> (moduleEntry->get_factory (id)) : nullptr;
    }

private:
    std::string failure;
    void* handle = nullptr;
    const clap_plugin_entry_t* moduleEntry = nullptr;
    bool initialised = false;
};
