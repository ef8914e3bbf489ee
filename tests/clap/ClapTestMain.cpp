#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

#include "../../tools/common/XErrors.h"

// The CLAP editor tests' host has no framework of its own: its main thread is the plain
// thread a CLAP host's is, running its own loop (tools/claphost).
int main (int argc, char** argv)
{
    // Tests that need the foreground run on the display the test script keeps for them.
    if (std::getenv ("KRAVELL_FOREGROUND") != nullptr)
        if (const auto* display = std::getenv ("KRAVELL_FOREGROUND_DISPLAY"); display != nullptr && *display != 0)
            setenv ("DISPLAY", display, 1);

    // The plug-in's framework loads the X11 libraries at run time and unloads them with the
    // module; kept loaded, the leak checker can still name what they keep for the process.
    for (auto* library : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrender.so.1", "libXrandr.so.2" })
        dlopen (library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    keepXErrorsNonFatal();

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
