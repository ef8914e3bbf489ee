#pragma once

#include "clap/ClapHosts.h"
#include "host/HostFixture.h"

/** Kravell.clap in our CLAP host beside the VST3 in the framework's hosting, to compare. */
class ClapFixture : public HostFixture, protected ClapHosts
{
protected:
    void TearDown() override { checkThreads(); }
};
