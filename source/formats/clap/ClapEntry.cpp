#include "formats/clap/ClapPlugin.h"
#include "formats/clap/ClapPresetDiscovery.h"

#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

// The module's one exported symbol: the factory of its one plug-in, and the factory through
// which hosts index its presets (without a plug-in instance).
namespace
{
const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [] (const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t* {
        return index == 0 ? &ClapPlugin::descriptor : nullptr;
    },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId) -> const clap_plugin_t* {
        if (host == nullptr || pluginId == nullptr || ! clap_version_is_compatible (host->clap_version)
            || std::strcmp (pluginId, ClapPlugin::descriptor.id) != 0)
            return nullptr;
        return (new ClapPlugin (host))->getClapPlugin();
    },
};

/** The factories a host asks the entry for; preset discovery under its draft id too. */
const void* factoryFor (const char* factoryId)
{
    const auto is = [factoryId] (const char* id) { return factoryId != nullptr && std::strcmp (factoryId, id) == 0; };
    if (is (CLAP_PLUGIN_FACTORY_ID))
        return &factory;
    if (is (CLAP_PRESET_DISCOVERY_FACTORY_ID) || is (CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT))
        return &clapPresetDiscoveryFactory();
    return nullptr;
}
} // namespace

#if JUCE_WINDOWS
// The framework registers its window classes and finds its resources through the module's
// handle, not the host program's.
extern "C" BOOL WINAPI DllMain (HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        juce::Process::setCurrentModuleInstanceHandle (instance);
    return TRUE;
}
#endif

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    [] (const char*) { return true; },
    [] {},
    factoryFor,
};
