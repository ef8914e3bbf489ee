/*
 * Opens a shared library with the platform loader, finds its clap_entry symbol, checks that its
 * CLAP version is compatible and calls init with the path. The destructor undoes these steps in
 * reverse order and calls deinit only if init succeeded.
 */
#include "claphost/ClapModule.h"

#include <cstring>

#ifdef _WIN32
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace
{
void* openModule (const std::string& path, std::string& error)
{
#ifdef _WIN32
    auto* handle = (void*) LoadLibraryA (path.c_str());
    if (handle == nullptr)
        error = "LoadLibrary failed for " + path + " (" + std::to_string (GetLastError()) + ")";
#else
    // RTLD_NOW resolves every symbol at load time, so a missing symbol fails here. RTLD_LOCAL
    // keeps the module's symbols out of later symbol lookups.
    auto* handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        error = dlerror();
#endif
    return handle;
}

void* findSymbol (void* module, const char* name)
{
#ifdef _WIN32
    // A data symbol (clap_entry), found through the function-pointer type Windows gives.
    const auto address = GetProcAddress ((HMODULE) module, name);
    void* symbol = nullptr;
    std::memcpy (&symbol, &address, sizeof (symbol));
    return symbol;
#else
    return dlsym (module, name);
#endif
}

void closeModule (void* module)
{
#ifdef _WIN32
    FreeLibrary ((HMODULE) module);
#else
    dlclose (module);
#endif
}
} // namespace

ClapModule::ClapModule (const std::string& path)
{
    handle = openModule (path, failure);
    if (handle == nullptr)
        return;
    moduleEntry = static_cast<const clap_plugin_entry_t*> (findSymbol (handle, "clap_entry"));
    if (moduleEntry == nullptr || ! clap_version_is_compatible (moduleEntry->clap_version))
    {
        failure = "no compatible clap_entry in " + path;
        return;
    }
    // If init fails, the library stays loaded and the destructor closes it without calling deinit.
    initialised = moduleEntry->init (path.c_str());
    if (! initialised)
        failure = "clap_entry.init failed";
}

ClapModule::~ClapModule()
{
    if (initialised)
        moduleEntry->deinit();
    if (handle != nullptr)
        closeModule (handle);
}
