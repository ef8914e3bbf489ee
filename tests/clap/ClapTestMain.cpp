#include <gtest/gtest.h>

#include "../support/TestProcess.h"

// The CLAP editor tests' host has no framework of its own: its main thread is the plain
// thread a CLAP host's is, running its own loop (tools/claphost).
int main (int argc, char** argv)
{
    prepareTestProcess();
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
