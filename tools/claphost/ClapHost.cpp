/*
 * Runs a loaded CLAP plug-in the way a host does. The constructor fills the clap_host_t and its
 * extension tables with capture-free lambdas that find this object again through host_data, then
 * loads the module and creates and initialises its first plug-in. Everything the plug-in calls
 * back is recorded in members (counters, reports, timers, descriptors, thread violations) for the
 * caller to inspect. serviceOnce is the main loop: it runs requested callbacks, pending flushes,
 * due timers and ready descriptors, and pump, pumpUntil and onAudioThreadWhile drive it. The audio
 * thread's id is published in an atomic so that callbacks can tell which thread calls them.
 */
#include "claphost/ClapHost.h"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
 #include <windows.h>
#else
 #include <poll.h>
#endif

namespace
{
// Keeps a null pointer apart from an empty string, so the preset-load reports can record either
// one.
std::optional<std::string> optionalText (const char* text) { return text != nullptr ? std::optional<std::string> (text) : std::nullopt; }

// Context for the state streams. saveState sets only destination, loadState sets only source, and
// position counts the bytes already read. bytesPerCall caps each transfer, so the plug-in has to
// loop over partial reads and writes.
struct Stream
{
    const std::vector<unsigned char>* source = nullptr;
    std::vector<unsigned char>* destination = nullptr;
    size_t position = 0, bytesPerCall = 1;
};
} // namespace

// A callback receives only the clap_host_t, so this recovers the object from host_data, which the
// constructor sets. The object must therefore outlive the plug-in instance.
const ClapHost& ClapHost::host (const clap_host_t* h) { return *static_cast<const ClapHost*> (h->host_data); }

// mainThread is the constructing thread, and every main-thread check compares against it. The
// callbacks below are filled in before create_plugin because the plug-in may query extensions from
// then on.
ClapHost::ClapHost (const std::string& modulePath, Loop loopIn) : loop (loopIn), mainThread (std::this_thread::get_id())
{
    clapHost.clap_version = CLAP_VERSION;
    clapHost.host_data = this;
    clapHost.name = "Kravell test host";
    clapHost.vendor = "Dornel Audio";
    clapHost.url = "";
    clapHost.version = "1.0.0";
    // Returns the address of one of this object's own tables, so the pointer stays valid for the
    // object's life. An unknown or null id gives null.
    clapHost.get_extension = [] (const clap_host_t* h, const char* id) -> const void* {
        auto& self = const_cast<ClapHost&> (host (h));
        // Descriptors are watched on POSIX systems only, and only by the hosts that offer it.
#ifdef _WIN32
        const void* fdSupport = nullptr;
#else
        // With Loop::timersOnly the descriptor extension answers null, the same as a host that
        // lacks it.
        const void* fdSupport = self.loop == Loop::timersAndFds ? &self.hostFds : nullptr;
#endif
        const std::pair<const char*, const void*> extensions[] = {
            { CLAP_EXT_PARAMS, &self.hostParams },
            { CLAP_EXT_STATE, &self.hostState },
            { CLAP_EXT_GUI, &self.hostGui },
            { CLAP_EXT_THREAD_CHECK, &self.hostThreads },
            { CLAP_EXT_LATENCY, &self.hostLatency },
            { CLAP_EXT_TIMER_SUPPORT, &self.hostTimers },
            { CLAP_EXT_POSIX_FD_SUPPORT, fdSupport },
            { CLAP_EXT_PRESET_LOAD, &self.hostPresetLoad },
        };
        for (const auto& [name, extension] : extensions)
            if (id != nullptr && std::strcmp (id, name) == 0)
                return extension;
        return nullptr;
    };
    clapHost.request_restart = [] (const clap_host_t*) {};
    clapHost.request_process = [] (const clap_host_t*) {};
    // Only sets a flag, which any thread may do. on_main_thread then runs at the next serviceOnce,
    // on the main thread.
    clapHost.request_callback = [] (const clap_host_t* h) { const_cast<ClapHost&> (host (h)).callbackRequested.store (true); };

    hostParams.rescan = [] (const clap_host_t* h, clap_param_rescan_flags) {
        host (h).checkMainThread ("params.rescan");
        ++const_cast<ClapHost&> (host (h)).rescans;
    };
    hostParams.clear = [] (const clap_host_t* h, clap_id, clap_param_clear_flags) { host (h).checkMainThread ("params.clear"); };
    // Any thread but the audio one may call this. A call from the audio thread is recorded as a
    // violation and still counted.
    hostParams.request_flush = [] (const clap_host_t* h) {
        host (h).checkNotAudioThread ("params.request_flush");
        auto& self = const_cast<ClapHost&> (host (h));
        ++self.flushRequests;
        // While processing, the request has no effect: the plug-in sends from process().
        if (self.audioThread.load() == std::thread::id())
            self.flushPending.store (true);
    };
    hostState.mark_dirty = [] (const clap_host_t* h) {
        host (h).checkMainThread ("state.mark_dirty");
        ++const_cast<ClapHost&> (host (h)).stateMarkedDirty;
    };
    hostGui.resize_hints_changed = [] (const clap_host_t* h) { host (h).checkMainThread ("gui.resize_hints_changed"); };
    // Every request is recorded. The answer comes from onResizeRequest, and when no handler is set
    // the resize is refused.
    hostGui.request_resize = [] (const clap_host_t* h, uint32_t width, uint32_t height) {
        auto& self = const_cast<ClapHost&> (host (h));
        self.checkMainThread ("gui.request_resize"); // thread-safe in the interface, but ours must come from the editor
        self.resizeRequests.emplace_back (width, height);
        return self.onResizeRequest != nullptr && self.onResizeRequest (width, height);
    };
    hostGui.request_show = [] (const clap_host_t*) { return false; };
    hostGui.request_hide = [] (const clap_host_t*) { return false; };
    hostGui.closed = [] (const clap_host_t* h, bool) { host (h).checkMainThread ("gui.closed"); };
    // The audio check compares against the id that onAudioThreadWhile publishes. Outside that call
    // audioThread holds the default id, which no running thread has, so is_audio_thread returns
    // false.
    hostThreads.is_main_thread = [] (const clap_host_t* h) { return std::this_thread::get_id() == host (h).mainThread; };
    hostThreads.is_audio_thread = [] (const clap_host_t* h) { return std::this_thread::get_id() == host (h).audioThread.load(); };
    hostLatency.changed = [] (const clap_host_t* h) { host (h).checkMainThread ("latency.changed"); };
    hostPresetLoad.on_error = [] (const clap_host_t* h, uint32_t kind, const char* location, const char* loadKey, int32_t osError, const char* message) {
        auto& self = const_cast<ClapHost&> (host (h));
        self.checkMainThread ("preset-load.on_error");
        // A null message is kept as an empty string, while location and load key keep their
        // nullness.
        self.presetLoads.push_back ({ false, kind, optionalText (location), optionalText (loadKey), osError, message != nullptr ? message : "" });
    };
    hostPresetLoad.loaded = [] (const clap_host_t* h, uint32_t kind, const char* location, const char* loadKey) {
        auto& self = const_cast<ClapHost&> (host (h));
        self.checkMainThread ("preset-load.loaded");
        self.presetLoads.push_back ({ true, kind, optionalText (location), optionalText (loadKey), 0, {} });
    };
    // Ids count up from 1 and are not reused during this object's life. A null id pointer refuses
    // the registration without consuming an id.
    hostTimers.register_timer = [] (const clap_host_t* h, uint32_t periodMs, clap_id* timerId) {
        auto& self = const_cast<ClapHost&> (host (h));
        self.checkMainThread ("timer-support.register_timer");
        if (timerId == nullptr)
            return false;
        *timerId = self.nextTimerId++;
        // The first due time is now plus the requested period, and the stored period is at least 1
        // ms. For example, a period of 0 is due at once and then rearms every 1 ms, so it never
        // fires on every pass with no interval.
        self.timers[*timerId] = { std::max (periodMs, 1u), std::chrono::steady_clock::now() + std::chrono::milliseconds (periodMs) };
        return true;
    };
    hostTimers.unregister_timer = [] (const clap_host_t* h, clap_id timerId) {
        auto& self = const_cast<ClapHost&> (host (h));
        self.checkMainThread ("timer-support.unregister_timer");
        // True only when the id was registered.
        return self.timers.erase (timerId) == 1;
    };
    hostFds.register_fd = [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
        auto& self = const_cast<ClapHost&> (host (h));
        self.checkMainThread ("posix-fd-support.register_fd");
        // Registering a descriptor that is already registered fails and keeps its old flags.
        return self.fds.emplace (fd, flags).second;
    };
    hostFds.modify_fd = [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
        auto& self = const_cast<ClapHost&> (host (h));
        self.checkMainThread ("posix-fd-support.modify_fd");
        const auto it = self.fds.find (fd);
        if (it == self.fds.end())
            return false;
        it->second = flags;
        return true;
    };
    hostFds.unregister_fd = [] (const clap_host_t* h, int fd) {
        auto& self = const_cast<ClapHost&> (host (h));
        self.checkMainThread ("posix-fd-support.unregister_fd");
        return self.fds.erase (fd) == 1;
    };

    // Failures are stored in failure and not thrown. Methods such as process dereference instance,
    // so they need error() to be empty.
    module = std::make_unique<ClapModule> (modulePath);
    if (! module->error().empty())
    {
        failure = module->error();
        return;
    }
    pluginFactory = module->factory<clap_plugin_factory_t> (CLAP_PLUGIN_FACTORY_ID);
    // A factory that reports no plug-ins counts the same as a missing factory.
    if (pluginFactory == nullptr || pluginFactory->get_plugin_count (pluginFactory) < 1)
    {
        failure = "no plug-in factory";
        return;
    }
    // Only the factory's first descriptor is instantiated.
    const auto* descriptor = pluginFactory->get_plugin_descriptor (pluginFactory, 0);
    instance = descriptor != nullptr ? pluginFactory->create_plugin (pluginFactory, &clapHost, descriptor->id) : nullptr;
    // A plug-in whose init fails is destroyed here and instance is reset, so the destructor does
    // not destroy it a second time.
    if (instance == nullptr || ! instance->init (instance))
    {
        failure = "the plug-in could not be created";
        if (instance != nullptr)
            instance->destroy (instance);
        instance = nullptr;
    }
}

// Member destructors run after this body, so the module is deinitialised and unloaded only after
// the instance is destroyed.
ClapHost::~ClapHost()
{
    if (instance != nullptr)
    {
        // Does nothing unless activate succeeded.
        deactivate();
        instance->destroy (instance);
    }
}

//==============================================================================
bool ClapHost::activate (double sampleRate, uint32_t maxFrames)
{
    checkMainThread ("host: activate");
    // Passes a minimum of 1 frame and a maximum of maxFrames. active keeps the plug-in's answer,
    // so deactivate is called only after a successful activate.
    active = instance->activate (instance, sampleRate, 1, maxFrames);
    return active;
}

void ClapHost::deactivate()
{
    if (active)
        instance->deactivate (instance);
    active = false;
}

// With no main work the main thread only waits in join.
void ClapHost::onAudioThread (const std::function<void()>& work)
{
    onAudioThreadWhile (work, {});
}

// done and named live on this stack frame, and the join below keeps them alive for as long as the
// thread reads them.
void ClapHost::onAudioThreadWhile (const std::function<void()>& audioWork, const std::function<void()>& mainWork)
{
    // The thread is the audio thread before it runs anything, and until it has ended: the
    // main loop never flushes while it may be processing.
    std::atomic<bool> done { false }, named { false };
    // Spins on named because audio.get_id() can be stored only once the thread object exists.
    std::thread audio ([&] {
        while (! named.load())
            std::this_thread::yield();
        // If start_processing fails, the audio work is skipped, and the main loop below ends as
        // soon as done is set.
        if (instance->start_processing (instance))
        {
            audioWork();
            instance->stop_processing (instance);
        }
        done.store (true);
    });
    audioThread.store (audio.get_id());
    named.store (true);
    // mainWork runs zero or more times. Each run is followed by one service pass with at most 1 ms
    // of waiting, so timers and descriptors keep being handled while the audio work runs.
    while (mainWork != nullptr && ! done.load())
    {
        mainWork();
        serviceOnce (1);
    }
    audio.join();
    // Reset only after join, so a flush requested during processing stays pending until a later
    // service pass.
    audioThread.store ({});
}

// ctx is rebound on every call, so the returned table always refers to this list. The pointers it
// hands out point into events and are valid only until the list changes.
const clap_input_events_t* ClapHost::EventList::input()
{
    inputList.ctx = this;
    inputList.size = [] (const clap_input_events_t* list) { return (uint32_t) static_cast<const EventList*> (list->ctx)->events.size(); };
    inputList.get = [] (const clap_input_events_t* list, uint32_t index) -> const clap_event_header_t* {
        const auto& stored = static_cast<const EventList*> (list->ctx)->events;
        // An index out of range yields null and is never read past the end.
        return index < stored.size() ? reinterpret_cast<const clap_event_header_t*> (stored[index].data()) : nullptr;
    };
    return &inputList;
}

const clap_output_events_t* ClapHost::EventList::output()
{
    outputList.ctx = this;
    outputList.try_push = [] (const clap_output_events_t* list, const clap_event_header_t* event) {
        // Events shorter than a header are refused. Otherwise event->size bytes are copied, so the
        // plug-in's event does not need to outlive the push.
        if (event == nullptr || event->size < sizeof (clap_event_header_t))
            return false;
        const auto* bytes = reinterpret_cast<const char*> (event);
        static_cast<EventList*> (list->ctx)->events.emplace_back (bytes, bytes + event->size);
        return true;
    };
    return &outputList;
}

// Both buffers claim two channels, so each pointer array must hold two channels of frames samples.
clap_process_status ClapHost::process (float* const* input, float* const* output, uint32_t frames, EventList* in, EventList* out)
{
    // Without caller lists these empty local lists are used, and whatever the plug-in sends into
    // ignored is dropped when the call returns.
    EventList none, ignored;
    clap_audio_buffer_t inputs {}, outputs {};
    inputs.data32 = const_cast<float**> (input);
    inputs.channel_count = 2;
    outputs.data32 = const_cast<float**> (output);
    outputs.channel_count = 2;

    clap_process_t data {};
    // -1 marks the steady sample counter as unavailable. transport stays null from the zero
    // initialisation.
    data.steady_time = -1;
    data.frames_count = frames;
    data.audio_inputs = &inputs;
    data.audio_outputs = &outputs;
    data.audio_inputs_count = 1;
    data.audio_outputs_count = 1;
    data.in_events = (in != nullptr ? in : &none)->input();
    data.out_events = (out != nullptr ? out : &ignored)->output();
    return instance->process (instance, &data);
}

namespace
{
/** A parameter event for every note, port, channel and key. */
template <typename Event>
Event parameterEvent (uint16_t type, clap_id id, uint32_t time)
{
    Event event {};
    // The header's size is that of the whole event type, so add and try_push copy the full struct.
    // Flags are 0.
    event.header = { sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
    event.param_id = id;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    return event;
}
} // namespace

clap_event_param_value_t ClapHost::valueEvent (clap_id id, uint32_t time, double value)
{
    auto event = parameterEvent<clap_event_param_value_t> (CLAP_EVENT_PARAM_VALUE, id, time);
    event.value = value;
    return event;
}

clap_event_param_mod_t ClapHost::modulationEvent (clap_id id, uint32_t time, double amount)
{
    auto event = parameterEvent<clap_event_param_mod_t> (CLAP_EVENT_PARAM_MOD, id, time);
    event.amount = amount;
    return event;
}

//==============================================================================
std::vector<unsigned char> ClapHost::saveState (size_t bytesPerCall)
{
    // The default cap of 3 splits even a small state into many writes. For example, a 10-byte
    // write is accepted as 3, 3, 3 and then 1 byte, provided the plug-in loops on short writes.
    checkMainThread ("host: save state");
    std::vector<unsigned char> bytes;
    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    // A plug-in without the state extension yields an empty vector, the same result as a failed
    // save.
    if (state == nullptr)
        return bytes;
    Stream context;
    context.destination = &bytes;
    context.bytesPerCall = bytesPerCall;
    clap_ostream_t stream { &context, [] (const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
                               auto& c = *static_cast<Stream*> (s->ctx);
                               const auto n = std::min<uint64_t> (size, c.bytesPerCall);
                               const auto* from = static_cast<const unsigned char*> (buffer);
                               c.destination->insert (c.destination->end(), from, from + n);
                               return (int64_t) n;
                           } };
    // A failed save discards what was already written, so callers see an empty state and never a
    // partial one.
    if (! state->save (instance, &stream))
        bytes.clear();
    return bytes;
}

bool ClapHost::loadState (const std::vector<unsigned char>& bytes, size_t bytesPerCall)
{
    checkMainThread ("host: load state");
    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    if (state == nullptr)
        return false;
    Stream context;
    context.source = &bytes;
    context.bytesPerCall = bytesPerCall;
    clap_istream_t stream { &context, [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
                               auto& c = *static_cast<Stream*> (s->ctx);
                               // Each read returns the smallest of the request, the cap and what
                               // remains, and returns 0 at the end of the data. For example, with
                               // 12 bytes, a cap of 5 and reads of 8, the reads return 5, 5, 2 and
                               // then 0.
                               const auto n = std::min<uint64_t> ({ size, (uint64_t) c.bytesPerCall, (uint64_t) (c.source->size() - c.position) });
                               // The copy is skipped at zero so that an exhausted source is never
                               // indexed.
                               if (n > 0)
                                   std::memcpy (buffer, c.source->data() + c.position, (size_t) n);
                               c.position += (size_t) n;
                               return (int64_t) n;
                           } };
    return state->load (instance, &stream);
}

bool ClapHost::loadPreset (uint32_t locationKind, const std::optional<std::string>& location, const std::optional<std::string>& loadKey)
{
    checkMainThread ("host: load preset");
    const auto* presetLoad = extension<clap_plugin_preset_load_t> (CLAP_EXT_PRESET_LOAD);
    // Empty optionals are passed as null pointers. What the plug-in reports afterwards arrives
    // through on_error or loaded and is stored in presetLoads.
    return presetLoad != nullptr
           && presetLoad->from_location (instance, locationKind, location.has_value() ? location->c_str() : nullptr, loadKey.has_value() ? loadKey->c_str() : nullptr);
}

//==============================================================================
void ClapHost::serviceOnce (int maximumWaitMilliseconds)
{
    // Each pass runs, in this order: the requested main-thread callback, a pending flush, due
    // timers, and then a wait for messages or descriptors. The wait is bounded by
    // maximumWaitMilliseconds and by the next timer.
    checkMainThread ("host: main loop");
    // exchange clears the flag before the call, so a request made inside on_main_thread is kept
    // for the next pass.
    if (callbackRequested.exchange (false))
        instance->on_main_thread (instance);
    // While the audio thread runs, the plug-in sends its events from process() instead.
    if (audioThread.load() == std::thread::id() && flushPending.exchange (false))
        if (const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS))
        {
            EventList none;
            // The input is an empty list. The plug-in's output accumulates in flushedEvents across
            // passes.
            params->flush (instance, none.input(), flushedEvents.output());
        }

    const auto now = std::chrono::steady_clock::now();
    auto wait = std::chrono::milliseconds (maximumWaitMilliseconds);
    const auto* timerSupport = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    std::vector<clap_id> due;
    // A due timer rearms from now, not from its old due time, so a late pass fires it only once.
    // The wait shrinks to the nearest due time: for example, a 10 ms timer just rearmed caps a 50
    // ms wait at 10 ms.
    for (auto& [id, timer] : timers)
    {
        if (now >= timer.due)
        {
            due.push_back (id);
            timer.due = now + std::chrono::milliseconds (timer.periodMs);
        }
        wait = std::min (wait, std::chrono::duration_cast<std::chrono::milliseconds> (timer.due - now));
    }
    // Due ids are collected first and fired afterwards because on_timer may unregister timers. The
    // count check skips any timer removed in the meantime. Without timer support, due timers rearm
    // but nothing is called or counted.
    for (auto id : due)
        if (timerSupport != nullptr && timers.count (id) != 0)
        {
            ++timerCalls;
            timerSupport->on_timer (instance, id);
        }
    wait = std::max (wait, std::chrono::milliseconds (0));

#ifdef _WIN32
    // The plug-in's windows live on this thread's message queue.
    MSG message;
    // Drains the pending messages first, then sleeps until new input arrives or the wait ends.
    while (PeekMessageA (&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage (&message);
        DispatchMessageA (&message);
    }
    MsgWaitForMultipleObjects (0, nullptr, FALSE, (DWORD) wait.count(), QS_ALLINPUT);
#else
    // The poll set is rebuilt from fds on every pass, so a registration made in a callback takes
    // effect on the next pass. With no descriptors, poll only sleeps for the wait.
    std::vector<pollfd> polled;
    for (const auto& [fd, flags] : fds)
        polled.push_back ({ fd, (short) (((flags & CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0) | ((flags & CLAP_POSIX_FD_WRITE) != 0 ? POLLOUT : 0)), 0 });
    if (::poll (polled.data(), (nfds_t) polled.size(), (int) wait.count()) > 0)
    {
        const auto* fdSupport = extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
        for (const auto& entry : polled)
        {
            // Also skips descriptors that an earlier on_fd in this same pass unregistered.
            if (entry.revents == 0 || fdSupport == nullptr || fds.count (entry.fd) == 0)
                continue;
            clap_posix_fd_flags_t flags = 0;
            if ((entry.revents & POLLIN) != 0)
                flags |= CLAP_POSIX_FD_READ;
            if ((entry.revents & POLLOUT) != 0)
                flags |= CLAP_POSIX_FD_WRITE;
            // poll reports errors and hangups without being asked, and they reach the plug-in as
            // CLAP_POSIX_FD_ERROR.
            if ((entry.revents & (POLLERR | POLLHUP)) != 0)
                flags |= CLAP_POSIX_FD_ERROR;
            ++fdCalls;
            fdSupport->on_fd (instance, entry.fd, flags);
        }
    }
#endif
}

void ClapHost::pump (int milliseconds)
{
    // Each pass waits at most the time remaining, so pump returns close to the deadline even when
    // no timers are registered.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    while (std::chrono::steady_clock::now() < end)
        serviceOnce ((int) std::max<long long> (0, std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now()).count()));
}

bool ClapHost::pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMilliseconds);
    // Each pass waits at most 5 ms, so the condition is tested often. Once the deadline passes,
    // the condition is tested one last time and that result is returned.
    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        serviceOnce (5);
    }
    return true;
}

//==============================================================================
void ClapHost::checkMainThread (const char* call) const
{
    // Records the call and does not abort, so a test can keep running and list every violation.
    // The lock is needed because callbacks may arrive on any thread.
    if (std::this_thread::get_id() != mainThread)
    {
        const std::lock_guard<std::mutex> lock (violationsLock);
        violations.push_back (std::string (call) + ": not the main thread");
    }
}

void ClapHost::checkNotAudioThread (const char* call) const
{
    // While no audio thread runs, audioThread holds the default id, which matches no running
    // thread, so nothing is recorded.
    if (std::this_thread::get_id() == audioThread.load())
    {
        const std::lock_guard<std::mutex> lock (violationsLock);
        violations.push_back (std::string (call) + ": the audio thread");
    }
}

// Returns a copy made under the lock, so the caller can read it while the plug-in adds more.
std::vector<std::string> ClapHost::threadViolations() const
{
    const std::lock_guard<std::mutex> lock (violationsLock);
    return violations;
}
