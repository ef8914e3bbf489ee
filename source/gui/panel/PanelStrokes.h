#pragma once

#include <juce_graphics/juce_graphics.h>

/** A stroke with curved joints and rounded ends, as the panel draws its arcs and curves. */
inline juce::PathStrokeType roundedStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}
