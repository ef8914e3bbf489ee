#include "platform/PlatformDisplays.h"

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

juce::Rectangle<int> logicalUserArea (const juce::Displays::Display& display)
{
#if JUCE_WINDOWS
    // The part of the DPI's scale that the framework has not applied to the areas already.
    const auto unapplied = display.dpi / 96.0 / display.scale;
    if (unapplied > 1.0)
        return (display.userArea.toDouble() / unapplied).toNearestInt();
#endif
    return display.userArea;
}

double threadDisplayScale()
{
#if JUCE_WINDOWS
    if (auto* screen = GetDC (nullptr))
    {
        const auto dpi = GetDeviceCaps (screen, LOGPIXELSX);
        ReleaseDC (nullptr, screen);
        if (dpi > 0)
            return dpi / 96.0;
    }
#endif
    return 1.0;
}
