#pragma once

#include "formats/clap/ClapApi.h"
#include "formats/clap/ClapEditorSize.h"
#include "formats/clap/ClapEventLoop.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

#if JUCE_WINDOWS
 #include <juce_gui_basics/native/juce_WindowsHooks_windows.h>
#endif

/** Kravell as a CLAP plug-in: one instance of the same processor, editor and state as the
    other formats, behind the CLAP interfaces. Main-thread calls reach the processor on the
    host's main thread, process() on its audio thread; parameter events are applied at their
    sample, a host's modulation moves the sound but not the parameters, and what the editor
    changes reaches the host as events (in process, or in flush when the host asks for it). */
class ClapPlugin final : private juce::AudioProcessorListener,
                         private juce::ComponentListener
{
public:
    static const clap_plugin_descriptor_t descriptor;

    explicit ClapPlugin (const clap_host_t* host);
    ~ClapPlugin() override;

    const clap_plugin_t* getClapPlugin() const noexcept { return &plugin; }

    /** The parameter's CLAP id: the same number the VST3 gives it, fixed by its string ID. */
    static clap_id parameterIdFor (const juce::String& parameterId);

private:
    //==============================================================================
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    void reset();
    void stopProcessing();
    clap_process_status process (const clap_process_t& process) noexcept;
    const void* getExtension (const char* extensionId) const;
    void onMainThread();

    /** What a host's event changes: a parameter's normalised value, or a modulation offset. */
    struct HostChange
    {
        int index = 0;
        bool isModulation = false;
        float value = 0.0f;
    };
    /** The change an event makes, read once; none where it changes nothing. */
    std::optional<HostChange> changeFrom (const clap_event_header_t& event) const noexcept;
    void apply (const HostChange& change) noexcept;
    void renderPiece (float* const* channels, uint32_t start, uint32_t end) noexcept;
    void sendQueuedEvents (const clap_output_events_t* out) noexcept;
    int indexOf (clap_id id) const noexcept;
    bool isMainThread() const;
    bool isAudioThread() const;
    void requestFlush();

    //==============================================================================
    uint32_t portCount (bool isInput) const;
    bool portInfo (uint32_t index, bool isInput, clap_audio_port_info_t* info) const;

    uint32_t parameterCount() const;
    bool parameterInfo (uint32_t index, clap_param_info_t* info) const;
    bool parameterValue (clap_id id, double* value) const;
    bool valueToText (clap_id id, double value, char* display, uint32_t size) const;
    bool textToValue (clap_id id, const char* display, double* value) const;
    void flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept;

    bool saveState (const clap_ostream_t& stream);
    bool loadState (const clap_istream_t& stream);
    /** clap.preset-load: a preset the host's browser found through our preset discovery. */
    bool loadPreset (uint32_t kind, const char* location, const char* loadKey);

    //==============================================================================
    bool guiIsApiSupported (const char* api, bool isFloating) const;
    bool guiCreate (const char* api, bool isFloating);
    void guiDestroy();
    bool guiSetScale (double scale);
    bool guiGetSize (uint32_t* width, uint32_t* height) const;
    bool guiCanResize() const;
    bool guiGetResizeHints (clap_gui_resize_hints_t* hints) const;
    bool guiAdjustSize (uint32_t* width, uint32_t* height) const;
    bool guiSetSize (uint32_t width, uint32_t height);
    bool guiSetParent (const clap_window_t* window);
    bool guiShow (bool visible);
    float editorScale() const;
    ClapEditorSize editorSizes() const;
    void askHostToResize();
    /** The editor at the largest size of its own that fits in the host's pixels given. */
    void fitEditorTo (uint32_t width, uint32_t height);

    //==============================================================================
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    /** What the editor did, on its way to the host. */
    struct OutgoingEvent
    {
        uint16_t type = 0; // CLAP_EVENT_PARAM_VALUE, _GESTURE_BEGIN or _GESTURE_END
        int index = 0;
        double value = 0.0;
    };
    void queueOutgoing (OutgoingEvent event);

    //==============================================================================
    clap_plugin_t plugin {};
    const clap_host_t* host = nullptr;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_thread_check_t* hostThreads = nullptr;
    const clap_host_state_t* hostState = nullptr;

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> framework;
    std::unique_ptr<KravellAudioProcessor> processor;
    juce::RangedAudioParameter* parameters[10] {};
    clap_id parameterIds[10] {};

    juce::MidiBuffer noMidi;
    juce::AudioBuffer<float> spareChannels; // for a host that hands fewer than two channels
    double sampleRate = 44100.0;
    uint32_t maxFrames = 0;
    bool active = false;

    // The editor's events for the host: a single-producer queue (the main thread), read in
    // process() or flush(), which never run at once.
    juce::AbstractFifo outgoingFifo { 1024 };
    std::array<OutgoingEvent, 1024> outgoing {};
    std::atomic<bool> flushRequested { false }, flushAfterStop { false };
    std::atomic<std::thread::id> processingThread {}; // where process() last ran

    // Changes the host made, which the processor reports back to its listeners: not echoed.
    std::atomic<std::thread::id> applyingHostChangesOn {};
    std::atomic<bool> loadingState { false };

    std::unique_ptr<ClapEventLoop> eventLoop;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool resizingFromHost = false;
    std::optional<std::pair<uint32_t, uint32_t>> hostSize; // the host's window, as it set or accepted it
   #if JUCE_WINDOWS
    std::unique_ptr<juce::detail::WindowsHooks> keyboardHooks;
   #endif

    JUCE_DECLARE_NON_COPYABLE (ClapPlugin)
};
