#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "TestProcess.h"

// Every test binary runs its tests on the JUCE message thread, as a host would.
int main (int argc, char** argv)
{
    prepareTestProcess();
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
