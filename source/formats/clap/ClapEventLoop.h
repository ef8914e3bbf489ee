#pragma once

#include "formats/clap/ClapApi.h"

#include <memory>

/** Runs the framework's message loop from a CLAP host's main loop, on the host's main thread.

    On Linux the framework's messages, timers and window events arrive on file descriptors
    (its message queue's socket, the X server connection). The host's timer (timer-support)
    polls them and runs the callbacks of those that are ready; where the host also watches
    descriptors (posix-fd-support), each is registered with it so it answers at once, and the
    registrations follow the framework's set as it changes. No thread of our own is involved.
    Elsewhere the framework runs on the host's own message loop, and this does nothing. */
class ClapEventLoop final
{
public:
    /** Needs the host's timer-support (without it, nothing is serviced). Main thread only. */
    explicit ClapEventLoop (const clap_host_t& host);
    ~ClapEventLoop();

    /** The host's timer fired (the plug-in's on_timer): true if it was ours. */
    bool onTimer (clap_id timerId);

    /** A registered descriptor is ready (the plug-in's on_fd). */
    void onFd (int fd);

    /** Runs whatever is ready now. */
    void servicePending();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
