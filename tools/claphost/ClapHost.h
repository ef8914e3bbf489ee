#pragma once

#include "claphost/ClapModule.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

/** A CLAP host of our own, behaving as the big hosts do: it loads a .clap module, creates its
    plug-in on the thread that constructs it (the main thread), calls process() on an audio
    thread of its own, services the plug-in's timers and file descriptors from its main loop
    (pump), hands state over through streams that move a few bytes per call, and records every
    call the plug-in makes to it on the wrong thread. No framework: the tests, the benchmarks
    and the Windows and arm64 host programs all link it. */
class ClapHost final
{
public:
    enum class Loop
    {
        timersOnly,  // timer-support alone, as some hosts offer
        timersAndFds // timer-support and posix-fd-support (Linux hosts such as Bitwig and REAPER)
    };

    explicit ClapHost (const std::string& modulePath, Loop loop = Loop::timersAndFds);
    ~ClapHost();

    /** Empty when the module loaded and its plug-in was created and initialised. */
    const std::string& error() const noexcept { return failure; }

    const clap_plugin_entry_t* entry() const noexcept { return module != nullptr ? module->entry() : nullptr; }
    const clap_plugin_factory_t* factory() const noexcept { return pluginFactory; }
    const clap_plugin_t* plugin() const noexcept { return instance; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return instance != nullptr ? static_cast<const Extension*> (instance->get_extension (instance, id)) : nullptr;
    }

    //==============================================================================
    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();

    /** Runs the work on the host's audio thread (started for it and joined), between
        start_processing and stop_processing; the main thread waits. */
    void onAudioThread (const std::function<void()>& work);

    /** The same, while the main thread keeps servicing the plug-in's timers and descriptors
        and runs mainWork between them, until the audio work is done. */
    void onAudioThreadWhile (const std::function<void()>& audioWork, const std::function<void()>& mainWork);

    /** Events in time order, as a host hands them over, and as it receives them. */
    class EventList final
    {
    public:
        template <typename Event>
        void add (const Event& event)
        {
            const auto* bytes = reinterpret_cast<const char*> (&event);
            events.emplace_back (bytes, bytes + sizeof (Event));
        }
        void clear() { events.clear(); }
        size_t size() const noexcept { return events.size(); }
        const clap_event_header_t& operator[] (size_t index) const { return *reinterpret_cast<const clap_event_header_t*> (events[index].data()); }

        const clap_input_events_t* input();
        const clap_output_events_t* output();

    private:
        std::vector<std::vector<char>> events;
        clap_input_events_t inputList {};
        clap_output_events_t outputList {};
    };

    /** One process() call on the calling thread (the audio thread): stereo in and out, which
        may be the same channels. */
    clap_process_status process (float* const* input, float* const* output, uint32_t frames, EventList* in = nullptr, EventList* out = nullptr);

    static clap_event_param_value_t valueEvent (clap_id id, uint32_t time, double value);
    static clap_event_param_mod_t modulationEvent (clap_id id, uint32_t time, double amount);

    //==============================================================================
    /** The plug-in's state, written through a stream that takes at most bytesPerCall per write. */
    std::vector<unsigned char> saveState (size_t bytesPerCall = 3);
    /** Loads a state through a stream that gives at most bytesPerCall per read. */
    bool loadState (const std::vector<unsigned char>& bytes, size_t bytesPerCall = 5);

    /** A preset through the plug-in's preset-load extension, as a host's browser loads one it
        crawled; what the plug-in then tells the host is kept in presetLoads. */
    bool loadPreset (uint32_t locationKind, const std::optional<std::string>& location, const std::optional<std::string>& loadKey);

    /** A preset load the plug-in reported: loaded, or an error with its message. */
    struct PresetLoadReport
    {
        bool loaded = false;
        uint32_t locationKind = 0;
        std::optional<std::string> location, loadKey;
        int32_t osError = 0;
        std::string message;
    };
    std::vector<PresetLoadReport> presetLoads;

    //==============================================================================
    /** Services what the plug-in registered (timers, descriptors, main-thread callbacks) for
        the given time, as a host's main loop does. Main thread only. */
    void pump (int milliseconds);
    /** Services until the condition holds, at most timeoutMilliseconds; returns the condition. */
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 30000);

    size_t timerCount() const { return timers.size(); }
    size_t fdCount() const { return fds.size(); }
    int timerCallbacks() const noexcept { return timerCalls; }
    int fdCallbacks() const noexcept { return fdCalls; }

    //==============================================================================
    /** What the plug-in asked of the host. A flush it asks for while nothing plays is done
        from the main loop, and what it sends then is kept in flushedEvents. */
    std::atomic<int> flushRequests { 0 }, rescans { 0 }, stateMarkedDirty { 0 };
    EventList flushedEvents;
    std::function<bool (uint32_t, uint32_t)> onResizeRequest; // main thread; default: refused
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;

    /** Calls the plug-in made on a thread the interfaces do not allow ("name: thread"). */
    std::vector<std::string> threadViolations() const;

private:
    static const ClapHost& host (const clap_host_t*);
    void checkMainThread (const char* call) const;
    void checkNotAudioThread (const char* call) const;
    void serviceOnce (int maximumWaitMilliseconds);

    std::string failure;
    std::unique_ptr<ClapModule> module; // unloaded after the instance is destroyed
    const clap_plugin_factory_t* pluginFactory = nullptr;
    const clap_plugin_t* instance = nullptr;
    bool active = false;
    Loop loop;

    clap_host_t clapHost {};
    clap_host_params_t hostParams {};
    clap_host_state_t hostState {};
    clap_host_gui_t hostGui {};
    clap_host_thread_check_t hostThreads {};
    clap_host_timer_support_t hostTimers {};
    clap_host_posix_fd_support_t hostFds {};
    clap_host_latency_t hostLatency {};
    clap_host_preset_load_t hostPresetLoad {};

    std::thread::id mainThread;
    std::atomic<std::thread::id> audioThread {};
    std::atomic<bool> callbackRequested { false }, flushPending { false };

    struct Timer
    {
        uint32_t periodMs;
        std::chrono::steady_clock::time_point due;
    };
    std::map<clap_id, Timer> timers;
    clap_id nextTimerId = 1;
    std::map<int, clap_posix_fd_flags_t> fds;
    int timerCalls = 0, fdCalls = 0;

    mutable std::mutex violationsLock;
    mutable std::vector<std::string> violations;
};
