#pragma once

#include <cstdlib>
#include <dlfcn.h>

#include "../../tools/common/XErrors.h"

/** What every test program does before its tests: a test that needs the foreground runs on
    the display the test script keeps for such tests, one at a time, while the others share the
    default display (child processes inherit it); the X11 libraries the framework loads and
    unloads at run time are kept loaded, so the leak checker can still name the allocations they
    keep for the whole process; and X errors are reported, not fatal, as in hosts. */
inline void prepareTestProcess()
{
    if (std::getenv ("KRAVELL_FOREGROUND") != nullptr)
        if (const auto* display = std::getenv ("KRAVELL_FOREGROUND_DISPLAY"); display != nullptr && *display != 0)
            setenv ("DISPLAY", display, 1);

    for (auto* library : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrender.so.1", "libXrandr.so.2" })
        dlopen (library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);

    keepXErrorsNonFatal();
}
