#pragma once

// The CLAP interfaces the adapter and our test host use: the CLAP 1.1 headers as Debian's
// dpf-source installs them (the build puts their parent folder on the include path as
// "clap/"), and the interfaces of later versions that set lacks, declared by hand.

#include <clap/entry.h>
#include <clap/plugin-factory.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>

#include "formats/clap/PosixFdSupport.h"
#include "formats/clap/PresetDiscovery.h"
