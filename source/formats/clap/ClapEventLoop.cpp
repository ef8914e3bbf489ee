/*
 * Runs the framework's Linux descriptor-based message loop from CLAP host callbacks. Impl takes
 * the host's timer-support and posix-fd-support on construction, listens to the framework so
 * fdCallbacksChanged keeps the host's descriptor registrations in step with the framework's set,
 * and undoes both in its destructor. Each tick of its timer polls, without waiting, the
 * descriptors the host does not watch; those the host watches arrive through onFd, and
 * servicePending polls them all. On other platforms every member does nothing.
 */
#include "formats/clap/ClapEventLoop.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_EventLoopInternal_linux.h>
 #include <poll.h>
 #include <set>
#endif

#if JUCE_LINUX || JUCE_BSD

struct ClapEventLoop::Impl final : private juce::LinuxEventLoopInternal::Listener
{
    explicit Impl (const clap_host_t& hostIn) : host (hostIn)
    {
        timers = static_cast<const clap_host_timer_support_t*> (host.get_extension (&host, CLAP_EXT_TIMER_SUPPORT));
        fds = static_cast<const clap_host_posix_fd_support_t*> (host.get_extension (&host, CLAP_EXT_POSIX_FD_SUPPORT));
        // A posix-fd-support missing either call is dropped whole, so every later use of fds may
        // call both.
        if (fds != nullptr && (fds->register_fd == nullptr || fds->unregister_fd == nullptr))
            fds = nullptr;

        // About a display frame: what the editor draws waits no longer than that in a host
        // that only gives timers.
        if (timers != nullptr && timers->register_timer != nullptr && ! timers->register_timer (&host, 15, &timerId))
            timerId = CLAP_INVALID_ID;

        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        // Called once here so descriptors the framework already has are registered with the host
        // before any change is reported.
        fdCallbacksChanged();
    }

    ~Impl() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        // timerId only holds a valid id when timers was non-null and registration succeeded, so
        // timers is not null here.
        if (timerId != CLAP_INVALID_ID && timers->unregister_timer != nullptr)
            timers->unregister_timer (&host, timerId);
        if (fds != nullptr)
            for (auto fd : registered)
                fds->unregister_fd (&host, fd);
    }

    void fdCallbacksChanged() override
    {
        if (fds == nullptr)
            return;

        const auto current = juce::LinuxEventLoopInternal::getRegisteredFds();
        const std::set<int> wanted (current.begin(), current.end());
        // Descriptors the framework no longer has are unregistered first, then new ones added; one
        // whose register_fd fails stays out of registered, so the timer's poll still covers it.
        for (auto it = registered.begin(); it != registered.end();)
        {
            if (wanted.count (*it) == 0)
            {
                fds->unregister_fd (&host, *it);
                it = registered.erase (it);
            }
            else
                ++it;
        }
        for (auto fd : wanted)
            if (registered.count (fd) == 0 && fds->register_fd (&host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
                registered.insert (fd);
    }

    /** Runs the callbacks of the descriptors that are ready (a callback may read, and must
        not wait); with watchedToo false, only of those the host does not watch for us. */
    void servicePending (bool watchedToo)
    {
        std::vector<pollfd> polled;
        for (auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (watchedToo || registered.count (fd) == 0)
                polled.push_back ({ fd, POLLIN, 0 });
        // A timeout of 0 returns at once; nothing ready, or an error (a negative result), ends the
        // pass.
        if (polled.empty() || ::poll (polled.data(), (nfds_t) polled.size(), 0) <= 0)
            return;
        // POLLERR and POLLHUP come back even though only POLLIN is asked for, so a failed or
        // closed descriptor still runs its callback.
        for (const auto& entry : polled)
            if ((entry.revents & (POLLIN | POLLERR | POLLHUP)) != 0)
                juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (entry.fd);
    }

    const clap_host_t& host;
    const clap_host_timer_support_t* timers = nullptr;
    const clap_host_posix_fd_support_t* fds = nullptr;
    clap_id timerId = CLAP_INVALID_ID;
    // The descriptors the host accepted; onFd ignores any other.
    std::set<int> registered;
};

ClapEventLoop::ClapEventLoop (const clap_host_t& host) : impl (std::make_unique<Impl> (host)) {}
ClapEventLoop::~ClapEventLoop() = default;

bool ClapEventLoop::onTimer (clap_id timerId)
{
    // Another timer of the host's: left for its owner.
    if (timerId != impl->timerId)
        return false;
    // What the host watches, it reports itself (on_fd), as soon as it is ready.
    impl->servicePending (false);
    return true;
}

void ClapEventLoop::onFd (int fd)
{
    if (impl->registered.count (fd) != 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

void ClapEventLoop::servicePending() { impl->servicePending (true); }

#else

struct ClapEventLoop::Impl
{
};

ClapEventLoop::ClapEventLoop (const clap_host_t&) {}
ClapEventLoop::~ClapEventLoop() = default;
bool ClapEventLoop::onTimer (clap_id) { return false; }
void ClapEventLoop::onFd (int) {}
void ClapEventLoop::servicePending() {}

#endif
