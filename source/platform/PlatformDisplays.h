#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The user area of a display in logical pixels, the unit the editor's sizes are in.

    On Linux, and in a DPI-aware Windows app, the framework already gives logical areas. In a
    Windows plug-in it gives them in physical pixels, with the display's scale only in its
    DPI, while the editor is drawn at that scale: three quarters of a 2160-pixel-high display
    at 200 % is 810 logical pixels, not 1620. */
juce::Rectangle<int> logicalUserArea (const juce::Displays::Display& display);

/** The display scale the calling thread sees, for an editor whose host gives it none: on
    Windows the screen's DPI over 96 as this thread sees it (1 in a host that is not DPI-aware,
    which Windows scales itself), as the VST3 wrapper takes it; elsewhere 1 (a Linux desktop's
    scale reaches the editor through the framework's displays). */
double threadDisplayScale();
