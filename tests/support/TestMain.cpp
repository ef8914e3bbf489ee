#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <dlfcn.h>

#include "../../tools/common/XErrors.h"

// Every test binary runs its tests on the JUCE message thread, as a host would.
int main (int argc, char** argv)
{
    // A test that needs the foreground runs on the display the test script keeps for such tests,
    // one at a time, while the others share the default display; child processes inherit it.
    if (std::getenv ("KRAVELL_FOREGROUND") != nullptr)
        if (const auto* display = std::getenv ("KRAVELL_FOREGROUND_DISPLAY"); display != nullptr && *display != 0)
            setenv ("DISPLAY", display, 1);

    // The framework loads the X11 libraries at run time and unloads them at exit; kept loaded,
    // the leak checker can still name them, so the allocations they keep for the whole
    // process can be told apart from ours.
    for (auto* library : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrender.so.1", "libXrandr.so.2" })
        dlopen (library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);

    // The test binaries are the plug-in's host here, and behave as hosts do.
    keepXErrorsNonFatal();

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
