#include "formats/clap/ClapPlugin.h"
#include "formats/clap/ClapPresetDiscovery.h"
#include "formats/clap/ClapEditorSize.h"
#include "formats/clap/ClapRemoteControls.h"
#include "platform/PlatformDisplays.h"
#include "platform/ProductInfo.h"
#include "processor/ParameterLayout.h"

#include <charconv>
#include <cstring>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

namespace
{
const char* const features[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_TRANSIENT_SHAPER, CLAP_PLUGIN_FEATURE_STEREO, nullptr };

ClapPlugin& self (const clap_plugin_t* plugin) { return *static_cast<ClapPlugin*> (plugin->plugin_data); }

// A saved state is a few kilobytes; a stream that goes on past this is not one of ours.
constexpr size_t maximumStateBytes = 1 << 22;

#if JUCE_WINDOWS
const char* const windowApi = CLAP_WINDOW_API_WIN32;
#else
const char* const windowApi = CLAP_WINDOW_API_X11;
#endif

/** A number written out whole, in the C locale ("+1.5", "-12", "60.00"), or nothing. */
std::optional<double> wholeNumber (const juce::String& text)
{
    auto utf8 = text.toStdString();
    const auto* begin = utf8.data();
    const auto* end = begin + utf8.size();
    if (begin != end && *begin == '+')
        ++begin;
    double number = 0.0;
    const auto parsed = std::from_chars (begin, end, number);
    if (parsed.ec != std::errc() || parsed.ptr != end || ! std::isfinite (number))
        return std::nullopt;
    return number;
}

/** The plain value a typed text means, or nothing when it is not a value of the parameter:
    what the parameter's own text prints and its ordinary variants (with or without the unit,
    any letter case; a choice by name or index; a switch as on/off, true/false or 1/0). */
std::optional<double> valueForText (const juce::RangedAudioParameter& parameter, const juce::String& typed)
{
    auto text = typed.trim();
    if (text.isEmpty())
        return std::nullopt;

    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        for (int i = 0; i < choice->choices.size(); ++i)
            if (choice->choices[i].equalsIgnoreCase (text))
                return (double) i;
        if (const auto index = wholeNumber (text); index.has_value() && juce::isPositiveAndBelow (*index, (double) choice->choices.size()) && juce::exactlyEqual (std::floor (*index), *index))
            return *index;
        return std::nullopt;
    }

    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        for (const auto* on : { "on", "true", "1" })
            if (text.equalsIgnoreCase (on))
                return 1.0;
        for (const auto* off : { "off", "false", "0" })
            if (text.equalsIgnoreCase (off))
                return 0.0;
        return std::nullopt;
    }

    const auto unit = parameterUnit (parameter.getParameterID());
    const auto* suffix = unit == ParameterUnit::decibels ? "dB" : unit == ParameterUnit::percent ? "%" : nullptr;
    if (suffix != nullptr && text.endsWithIgnoreCase (suffix))
        text = text.dropLastCharacters ((int) std::strlen (suffix)).trimEnd();
    const auto number = wholeNumber (text);
    if (! number.has_value())
        return std::nullopt;
    const auto range = parameter.getNormalisableRange();
    return (double) range.snapToLegalValue (juce::jlimit (range.start, range.end, (float) *number));
}

/** The text in a host's buffer of `size` bytes: whole characters, terminated (the framework's
    own copy stops before a character that would not fit). */
void copyText (const juce::String& text, char* destination, size_t size)
{
    if (size > 0)
        text.copyToUTF8 (destination, size);
}
} // namespace

const clap_plugin_descriptor_t ClapPlugin::descriptor = {
    CLAP_VERSION_INIT,
    "audio.dornel.kravell",
    "Kravell",
    "Dornel Audio",
    KRAVELL_PRODUCT_URL,
    "",
    KRAVELL_SUPPORT_URL,
    KRAVELL_VERSION,
    productDescription,
    const_cast<const char**> (features),
};

clap_id ClapPlugin::parameterIdFor (const juce::String& parameterId)
{
    return juce::VST3ClientExtensions::convertJuceParameterId (parameterId, true);
}

//==============================================================================
ClapPlugin::ClapPlugin (const clap_host_t* hostIn) : host (hostIn)
{
    plugin.desc = &descriptor;
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin_t* p) { return self (p).init(); };
    plugin.destroy = [] (const clap_plugin_t* p) { delete &self (p); };
    plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFramesIn) { return self (p).activate (rate, minFrames, maxFramesIn); };
    plugin.deactivate = [] (const clap_plugin_t* p) { self (p).deactivate(); };
    plugin.start_processing = [] (const clap_plugin_t*) { return true; };
    plugin.stop_processing = [] (const clap_plugin_t* p) { self (p).stopProcessing(); };
    plugin.reset = [] (const clap_plugin_t* p) { self (p).reset(); };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* data) { return data != nullptr ? self (p).process (*data) : CLAP_PROCESS_ERROR; };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return id != nullptr ? self (p).getExtension (id) : nullptr; };
    plugin.on_main_thread = [] (const clap_plugin_t* p) { self (p).onMainThread(); };
}

ClapPlugin::~ClapPlugin()
{
    guiDestroy();
    eventLoop.reset();
    if (processor != nullptr)
    {
        processor->removeListener (this);
        if (active)
            processor->releaseResources();
    }
    processor.reset();
    framework.reset();
}

bool ClapPlugin::init()
{
    hostParams = static_cast<const clap_host_params_t*> (host->get_extension (host, CLAP_EXT_PARAMS));
    hostGui = static_cast<const clap_host_gui_t*> (host->get_extension (host, CLAP_EXT_GUI));
    hostThreads = static_cast<const clap_host_thread_check_t*> (host->get_extension (host, CLAP_EXT_THREAD_CHECK));
    hostState = static_cast<const clap_host_state_t*> (host->get_extension (host, CLAP_EXT_STATE));

    // The host's main thread is the framework's message thread: its timers, asynchronous
    // updates and windows all run there, serviced from the host's loop.
    framework = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    processor = std::make_unique<KravellAudioProcessor>();
    processor->enableAllBuses();
    for (int i = 0; i < 10; ++i)
    {
        parameters[i] = processor->parameterState.getParameter (ParameterIds::all[i]);
        parameterIds[i] = parameterIdFor (ParameterIds::all[i]);
    }
    processor->addListener (this);
    eventLoop = std::make_unique<ClapEventLoop> (*host);
    return true;
}

bool ClapPlugin::activate (double rate, uint32_t, uint32_t maxFramesIn)
{
    jassert (isMainThread());
    if (rate <= 0.0 || maxFramesIn == 0)
        return false;

    sampleRate = rate;
    maxFrames = maxFramesIn;
    spareChannels.setSize (2, (int) maxFrames);
    // Modulation amounts stay until the host sends others, across re-activations too.
    processor->setRateAndBufferSizeDetails (sampleRate, (int) maxFrames);
    processor->prepareToPlay (sampleRate, (int) maxFrames);
    active = true;
    return true;
}

void ClapPlugin::deactivate()
{
    jassert (isMainThread());
    if (! active)
        return;
    processor->releaseResources();
    active = false;
    // A flush asked for and not done is asked for again when the editor changes something
    // (or at once, if it already has).
    flushRequested.store (false);
    if (outgoingFifo.getNumReady() > 0)
        requestFlush();
}

void ClapPlugin::stopProcessing()
{
    // Audio thread. Values loaded from here on are where the next play starts (no ramp).
    processor->reset();
    // What the editor queued since the last process() goes out through a flush, which the host
    // ignores while it processes: asked for again, from the main thread.
    flushRequested.store (false);
    if (outgoingFifo.getNumReady() > 0)
    {
        flushAfterStop.store (true);
        host->request_callback (host);
    }
}

void ClapPlugin::reset()
{
    processor->prepareToPlay (sampleRate, (int) maxFrames);
}

const void* ClapPlugin::getExtension (const char* extensionId) const
{
    static const clap_plugin_audio_ports_t audioPorts {
        [] (const clap_plugin_t* p, bool isInput) { return self (p).portCount (isInput); },
        [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info) { return self (p).portInfo (index, isInput, info); },
    };
    static const clap_plugin_latency_t latency { [] (const clap_plugin_t*) -> uint32_t { return 0; } };
    static const clap_plugin_params_t params {
        [] (const clap_plugin_t* p) { return self (p).parameterCount(); },
        [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) { return self (p).parameterInfo (index, info); },
        [] (const clap_plugin_t* p, clap_id id, double* value) { return self (p).parameterValue (id, value); },
        [] (const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size) { return self (p).valueToText (id, value, display, size); },
        [] (const clap_plugin_t* p, clap_id id, const char* display, double* value) { return self (p).textToValue (id, display, value); },
        [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) { self (p).flush (in, out); },
    };
    static const clap_plugin_state_t state {
        [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return stream != nullptr && self (p).saveState (*stream); },
        [] (const clap_plugin_t* p, const clap_istream_t* stream) { return stream != nullptr && self (p).loadState (*stream); },
    };
    static const clap_plugin_preset_load_t presetLoad {
        [] (const clap_plugin_t* p, uint32_t kind, const char* location, const char* loadKey) { return self (p).loadPreset (kind, location, loadKey); },
    };
    static const clap_plugin_gui_t gui {
        [] (const clap_plugin_t* p, const char* api, bool isFloating) { return self (p).guiIsApiSupported (api, isFloating); },
        [] (const clap_plugin_t*, const char** api, bool* isFloating) {
            if (api == nullptr || isFloating == nullptr)
                return false;
            *api = windowApi;
            *isFloating = false;
            return true; },
        [] (const clap_plugin_t* p, const char* api, bool isFloating) { return self (p).guiCreate (api, isFloating); },
        [] (const clap_plugin_t* p) { self (p).guiDestroy(); },
        [] (const clap_plugin_t* p, double scale) { return self (p).guiSetScale (scale); },
        [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height) { return self (p).guiGetSize (width, height); },
        [] (const clap_plugin_t* p) { return self (p).guiCanResize(); },
        [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints) { return self (p).guiGetResizeHints (hints); },
        [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height) { return self (p).guiAdjustSize (width, height); },
        [] (const clap_plugin_t* p, uint32_t width, uint32_t height) { return self (p).guiSetSize (width, height); },
        [] (const clap_plugin_t* p, const clap_window_t* window) { return self (p).guiSetParent (window); },
        [] (const clap_plugin_t*, const clap_window_t*) { return false; }, // embedded only
        [] (const clap_plugin_t*, const char*) {},
        [] (const clap_plugin_t* p) { return self (p).guiShow (true); },
        [] (const clap_plugin_t* p) { return self (p).guiShow (false); },
    };
    static const clap_plugin_timer_support_t timerSupport {
        [] (const clap_plugin_t* p, clap_id timerId) {
            if (self (p).eventLoop != nullptr)
                self (p).eventLoop->onTimer (timerId); },
    };
    static const clap_plugin_posix_fd_support_t fdSupport {
        [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t) {
            if (self (p).eventLoop != nullptr)
                self (p).eventLoop->onFd (fd); },
    };

    const auto is = [extensionId] (const char* name) { return std::strcmp (extensionId, name) == 0; };
    if (is (CLAP_EXT_AUDIO_PORTS))
        return &audioPorts;
    if (is (CLAP_EXT_LATENCY))
        return &latency;
    if (is (CLAP_EXT_PARAMS))
        return &params;
    if (is (CLAP_EXT_STATE))
        return &state;
    if (is (CLAP_EXT_PRESET_LOAD) || is (CLAP_EXT_PRESET_LOAD_COMPAT))
        return &presetLoad;
    if (is (CLAP_EXT_GUI))
        return &gui;
    if (is (CLAP_EXT_REMOTE_CONTROLS) || is (CLAP_EXT_REMOTE_CONTROLS_COMPAT))
        return &kravellRemoteControls();
   #if JUCE_LINUX || JUCE_BSD
    if (is (CLAP_EXT_TIMER_SUPPORT))
        return &timerSupport;
    if (is (CLAP_EXT_POSIX_FD_SUPPORT))
        return &fdSupport;
   #else
    juce::ignoreUnused (timerSupport, fdSupport);
   #endif
    return nullptr;
}

void ClapPlugin::onMainThread()
{
    if (flushAfterStop.exchange (false) && outgoingFifo.getNumReady() > 0)
        requestFlush();
    if (eventLoop != nullptr)
        eventLoop->servicePending();
}

bool ClapPlugin::isAudioThread() const
{
    if (hostThreads != nullptr && hostThreads->is_audio_thread != nullptr)
        return hostThreads->is_audio_thread (host);
    return processingThread.load (std::memory_order_relaxed) == std::this_thread::get_id();
}

bool ClapPlugin::isMainThread() const
{
    if (hostThreads != nullptr && hostThreads->is_main_thread != nullptr)
        return hostThreads->is_main_thread (host);
    return juce::MessageManager::existsAndIsCurrentThread();
}

//==============================================================================
clap_process_status ClapPlugin::process (const clap_process_t& data) noexcept
{
    const auto frames = data.frames_count;
    if (data.audio_inputs_count < 1 || data.audio_outputs_count < 1 || data.audio_outputs[0].data32 == nullptr
        || data.audio_inputs[0].data32 == nullptr || frames > maxFrames)
        return CLAP_PROCESS_ERROR;

    const auto& input = data.audio_inputs[0];
    const auto& output = data.audio_outputs[0];
    const auto inputChannels = std::min (input.channel_count, 2u);
    const auto outputChannels = std::min (output.channel_count, 2u);
    if (outputChannels == 0)
        return CLAP_PROCESS_ERROR;

    // Processed in place in the output (or the spare channels where the host gives fewer
    // than two), the input copied over first where the host keeps them apart.
    float* channels[2] {};
    for (uint32_t c = 0; c < 2; ++c)
    {
        channels[c] = c < outputChannels ? output.data32[c] : spareChannels.getWritePointer ((int) c);
        const float* source = inputChannels == 0 ? nullptr : input.data32[std::min (c, inputChannels - 1)];
        if (source == nullptr)
            juce::FloatVectorOperations::clear (channels[c], (int) frames);
        else if (source != channels[c])
            juce::FloatVectorOperations::copy (channels[c], source, (int) frames);
    }

    if (processingThread.load (std::memory_order_relaxed) != std::this_thread::get_id())
        processingThread.store (std::this_thread::get_id(), std::memory_order_relaxed);

    // The pieces between events are one block to the meters.
    processor->beginSplitBlock();
    uint32_t start = 0;
    const auto* in = data.in_events;
    const auto count = in != nullptr ? in->size (in) : 0u;
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* event = in->get (in, i);
        if (event == nullptr)
            continue;
        // Events come in time order; each takes effect at its sample. One that changes nothing
        // (hosts repeat automation values) does not split the block.
        const auto change = changeFrom (*event);
        if (! change.has_value())
            continue;
        const auto at = std::min (event->time, frames);
        if (at > start)
            renderPiece (channels, start, at);
        start = std::max (start, at);
        apply (*change);
    }
    renderPiece (channels, start, frames);
    processor->endSplitBlock();

    sendQueuedEvents (data.out_events);
    return CLAP_PROCESS_CONTINUE;
}

void ClapPlugin::renderPiece (float* const* channels, uint32_t start, uint32_t end) noexcept
{
    if (end <= start)
        return;
    // Refers to the host's memory; two channels fit the buffer's own storage, nothing is allocated.
    juce::AudioBuffer<float> piece (channels, 2, (int) start, (int) (end - start));
    processor->processBlock (piece, noMidi);
}

std::optional<ClapPlugin::HostChange> ClapPlugin::changeFrom (const clap_event_header_t& event) const noexcept
{
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return std::nullopt;

    if (event.type == CLAP_EVENT_PARAM_VALUE && event.size >= sizeof (clap_event_param_value_t))
    {
        const auto& change = reinterpret_cast<const clap_event_param_value_t&> (event);
        const auto index = indexOf (change.param_id);
        if (index < 0 || ! std::isfinite (change.value))
            return std::nullopt;
        const auto& parameter = *parameters[index];
        const auto range = parameter.getNormalisableRange();
        const auto normalised = parameter.convertTo0to1 (juce::jlimit (range.start, range.end, (float) change.value));
        if (juce::approximatelyEqual (parameter.getValue(), normalised))
            return std::nullopt;
        return HostChange { index, false, normalised };
    }

    if (event.type == CLAP_EVENT_PARAM_MOD && event.size >= sizeof (clap_event_param_mod_t))
    {
        const auto& modulation = reinterpret_cast<const clap_event_param_mod_t&> (event);
        const auto index = indexOf (modulation.param_id);
        if (index < 0 || juce::exactlyEqual (processor->getModulation (index), (float) modulation.amount))
            return std::nullopt;
        return HostChange { index, true, (float) modulation.amount };
    }
    return std::nullopt;
}

void ClapPlugin::apply (const HostChange& change) noexcept
{
    if (change.isModulation)
    {
        processor->setModulation (change.index, change.value);
        return;
    }

    // As the VST3 wrapper does: every listener hears it, except the one that tells the host.
    applyingHostChangesOn.store (std::this_thread::get_id());
    parameters[change.index]->setValueNotifyingHost (change.value);
    applyingHostChangesOn.store ({});
}

int ClapPlugin::indexOf (clap_id id) const noexcept
{
    for (int i = 0; i < 10; ++i)
        if (parameterIds[i] == id)
            return i;
    return -1;
}

void ClapPlugin::sendQueuedEvents (const clap_output_events_t* out) noexcept
{
    // Whatever the editor queues after this is asked for again: the host that played may stop.
    if (flushRequested.load (std::memory_order_relaxed))
        flushRequested.store (false);
    const auto ready = outgoingFifo.getNumReady();
    if (ready == 0)
        return;

    const auto scope = outgoingFifo.read (ready);
    const auto send = [&] (int start, int size)
    {
        for (int i = start; i < start + size; ++i)
        {
            const auto& item = outgoing[(size_t) i];
            if (out == nullptr || out->try_push == nullptr)
                continue;
            if (item.type == CLAP_EVENT_PARAM_VALUE)
            {
                clap_event_param_value_t event {};
                event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
                event.param_id = parameterIds[item.index];
                event.note_id = -1;
                event.port_index = -1;
                event.channel = -1;
                event.key = -1;
                event.value = item.value;
                out->try_push (out, &event.header);
            }
            else
            {
                clap_event_param_gesture_t event {};
                event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, item.type, 0 };
                event.param_id = parameterIds[item.index];
                out->try_push (out, &event.header);
            }
        }
    };
    send (scope.startIndex1, scope.blockSize1);
    send (scope.startIndex2, scope.blockSize2);
}

//==============================================================================
uint32_t ClapPlugin::portCount (bool) const { return 1; }

bool ClapPlugin::portInfo (uint32_t index, bool isInput, clap_audio_port_info_t* info) const
{
    if (index != 0 || info == nullptr)
        return false;
    *info = {};
    info->id = 0;
    copyText (isInput ? "Input" : "Output", info->name, sizeof (info->name));
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    info->in_place_pair = 0;
    return true;
}

uint32_t ClapPlugin::parameterCount() const { return 10; }

bool ClapPlugin::parameterInfo (uint32_t index, clap_param_info_t* info) const
{
    if (index >= 10 || info == nullptr)
        return false;

    const auto& parameter = *parameters[index];
    const auto range = parameter.getNormalisableRange();
    const auto stepped = parameter.isDiscrete() || parameter.isBoolean();
    *info = {};
    info->id = parameterIds[index];
    info->flags = CLAP_PARAM_IS_AUTOMATABLE | (stepped ? CLAP_PARAM_IS_STEPPED : CLAP_PARAM_IS_MODULATABLE);
    info->cookie = nullptr;
    copyText (parameter.getName (CLAP_NAME_SIZE - 1), info->name, sizeof (info->name));
    info->module[0] = 0;
    info->min_value = range.start;
    info->max_value = range.end;
    info->default_value = parameter.convertFrom0to1 (parameter.getDefaultValue());
    return true;
}

bool ClapPlugin::parameterValue (clap_id id, double* value) const
{
    const auto index = indexOf (id);
    if (index < 0 || value == nullptr)
        return false;
    *value = parameters[index]->convertFrom0to1 (parameters[index]->getValue());
    return true;
}

bool ClapPlugin::valueToText (clap_id id, double value, char* display, uint32_t size) const
{
    const auto index = indexOf (id);
    if (index < 0 || display == nullptr || size == 0 || ! std::isfinite (value))
        return false;
    const auto& parameter = *parameters[index];
    const auto range = parameter.getNormalisableRange();
    copyText (parameter.getText (parameter.convertTo0to1 (juce::jlimit (range.start, range.end, (float) value)), (int) size - 1), display, size);
    return true;
}

bool ClapPlugin::textToValue (clap_id id, const char* display, double* value) const
{
    const auto index = indexOf (id);
    if (index < 0 || display == nullptr || value == nullptr)
        return false;
    const auto parsed = valueForText (*parameters[index], juce::String::fromUTF8 (display));
    if (! parsed.has_value())
        return false;
    *value = *parsed;
    return true;
}

void ClapPlugin::flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    const auto count = in != nullptr ? in->size (in) : 0u;
    for (uint32_t i = 0; i < count; ++i)
        if (const auto* event = in->get (in, i))
            if (const auto change = changeFrom (*event))
                apply (*change);
    sendQueuedEvents (out);
}

//==============================================================================
void ClapPlugin::queueOutgoing (OutgoingEvent event)
{
    if (applyingHostChangesOn.load() == std::this_thread::get_id() || loadingState.load())
        return;

    {
        const auto scope = outgoingFifo.write (1);
        if (scope.blockSize1 == 1)
            outgoing[(size_t) scope.startIndex1] = event;
        else if (scope.blockSize2 == 1)
            outgoing[(size_t) scope.startIndex2] = event;
    }

    // A host that is not processing is asked to flush; one that is takes them in process().
    // From any thread but the audio thread, which is in process() or flush() already.
    if (! isAudioThread())
        requestFlush();
}

void ClapPlugin::requestFlush()
{
    if (hostParams != nullptr && hostParams->request_flush != nullptr && ! flushRequested.exchange (true))
        hostParams->request_flush (host);
}

void ClapPlugin::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    if (juce::isPositiveAndBelow (index, 10))
        queueOutgoing ({ CLAP_EVENT_PARAM_VALUE, index, parameters[index]->convertFrom0to1 (newValue) });
}

void ClapPlugin::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (juce::isPositiveAndBelow (index, 10))
        queueOutgoing ({ CLAP_EVENT_PARAM_GESTURE_BEGIN, index, 0.0 });
}

void ClapPlugin::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (juce::isPositiveAndBelow (index, 10))
        queueOutgoing ({ CLAP_EVENT_PARAM_GESTURE_END, index, 0.0 });
}

//==============================================================================
bool ClapPlugin::saveState (const clap_ostream_t& stream)
{
    jassert (isMainThread());
    juce::MemoryBlock bytes;
    processor->getStateInformation (bytes);

    // A stream may take fewer bytes than offered.
    size_t written = 0;
    while (written < bytes.getSize())
    {
        const auto result = stream.write (&stream, juce::addBytesToPointer (bytes.getData(), written), bytes.getSize() - written);
        if (result <= 0)
            return false;
        written += (size_t) result;
    }
    return true;
}

bool ClapPlugin::loadState (const clap_istream_t& stream)
{
    jassert (isMainThread());
    juce::MemoryOutputStream bytes;
    char chunk[4096];
    for (;;)
    {
        const auto result = stream.read (&stream, chunk, sizeof (chunk));
        if (result < 0)
            return false;
        if (result == 0)
            break;
        if (bytes.getDataSize() + (size_t) result > maximumStateBytes)
            return false;
        bytes.write (chunk, (size_t) std::min<int64_t> (result, (int64_t) sizeof (chunk)));
    }
    if (bytes.getDataSize() == 0)
        return false;

    // The processor replaces the values as one change for the audio thread, which plays on
    // with the old ones meanwhile; the host hears them as one change (a rescan).
    loadingState.store (true);
    const auto loaded = processor->restoreState (bytes.getData(), (int) bytes.getDataSize());
    loadingState.store (false);

    if (loaded && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
    return loaded;
}

bool ClapPlugin::loadPreset (uint32_t kind, const char* location, const char* loadKey)
{
    jassert (isMainThread());
    auto* hostPresets = static_cast<const clap_host_preset_load_t*> (host->get_extension (host, CLAP_EXT_PRESET_LOAD));
    if (hostPresets == nullptr)
        hostPresets = static_cast<const clap_host_preset_load_t*> (host->get_extension (host, CLAP_EXT_PRESET_LOAD_COMPAT));
    const auto fail = [&] (const juce::String& message, int32_t osError)
    {
        if (hostPresets != nullptr && hostPresets->on_error != nullptr)
            hostPresets->on_error (host, kind, location, loadKey, osError, message.toRawUTF8());
        return false;
    };

    // A preset the host's browser lists loads as the editor's preset menu loads it (its name
    // and edited mark as there); the host rereads the values instead of hearing each change.
    const auto found = findClapPreset (kind, location, loadKey, processor->getPresetFileStore());
    if (! found.preset.has_value())
        return fail (found.error, found.osError);
    loadingState = true;
    const auto loaded = found.preset->isFactory ? (processor->loadFactoryPreset (found.preset->name), true) : processor->loadUserPreset (found.preset->name);
    loadingState = false;
    if (! loaded)
        return fail ("the preset \"" + found.preset->name + "\" could not be read", 0);

    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
    if (hostPresets != nullptr && hostPresets->loaded != nullptr)
        hostPresets->loaded (host, kind, location, loadKey);
    return true;
}

//==============================================================================
bool ClapPlugin::guiIsApiSupported (const char* api, bool isFloating) const
{
    return api != nullptr && ! isFloating && std::strcmp (api, windowApi) == 0;
}

bool ClapPlugin::guiCreate (const char* api, bool isFloating)
{
    jassert (isMainThread());
    if (! guiIsApiSupported (api, isFloating) || editor != nullptr)
        return false;
    editor.reset (processor->createEditorIfNeeded());
    if (editor == nullptr)
        return false;
   #if JUCE_WINDOWS
    // A host sizes its window from get_size before it gives a scale, if it gives one at all:
    // the editor starts at the display's (set_scale then wins).
    editor->setScaleFactor ((float) threadDisplayScale());
    // Keys typed into the editor reach it even in hosts whose message loop takes keys for
    // itself (space to play, letters for tools), as the framework's VST3 wrapper does.
    keyboardHooks = std::make_unique<juce::detail::WindowsHooks>();
   #endif
    editor->addComponentListener (this);
    return true;
}

void ClapPlugin::guiDestroy()
{
    if (editor == nullptr)
        return;
    jassert (isMainThread());
    juce::PopupMenu::dismissAllActiveMenus();
    editor->removeComponentListener (this);
    processor->editorBeingDeleted (editor.get());
    editor.reset();
   #if JUCE_WINDOWS
    keyboardHooks.reset();
   #endif
    hostSize.reset();
}

bool ClapPlugin::guiSetScale (double scale)
{
   #if JUCE_WINDOWS
    // Hosts that scale their windows themselves give their factor; the editor follows it.
    if (editor == nullptr || ! (scale > 0.0))
        return false;
    editor->setScaleFactor ((float) scale);
    // Once the editor is in the host's window, a new scale changes its size in the host's
    // pixels: the host is asked to follow.
    if (hostSize.has_value())
        askHostToResize();
    return true;
   #else
    // X11 sizes are the screen's pixels; the editor follows the desktop's scale itself.
    juce::ignoreUnused (scale);
    return false;
   #endif
}

float ClapPlugin::editorScale() const
{
    if (editor == nullptr)
        return 1.0f;
    auto scale = (float) juce::Component::getApproximateScaleFactorForComponent (editor.get());
   #if JUCE_LINUX || JUCE_BSD
    // X11 sizes are the screen's pixels, and the editor's window is drawn at the desktop's
    // scale: the one its window has, or, before it has one, the one it will have.
    if (auto* peer = editor->getPeer())
        scale *= (float) peer->getPlatformScaleFactor();
    else if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        scale *= (float) display->scale;
   #endif
    return scale;
}

bool ClapPlugin::guiGetSize (uint32_t* width, uint32_t* height) const
{
    if (editor == nullptr || width == nullptr || height == nullptr)
        return false;
   #if JUCE_WINDOWS
    // In the host's window: the size of the editor's own window there, as the host sees it.
    if (auto* peer = editor->getPeer())
    {
        RECT client {};
        if (GetClientRect ((HWND) peer->getNativeHandle(), &client) != 0 && client.right > 0 && client.bottom > 0)
        {
            *width = (uint32_t) client.right;
            *height = (uint32_t) client.bottom;
            return true;
        }
    }
   #endif
    const auto scale = editorScale();
    *width = (uint32_t) juce::roundToInt ((float) editor->getWidth() * scale);
    *height = (uint32_t) juce::roundToInt ((float) editor->getHeight() * scale);
    return true;
}

bool ClapPlugin::guiCanResize() const { return editor != nullptr && editor->isResizable(); }

bool ClapPlugin::guiGetResizeHints (clap_gui_resize_hints_t* hints) const
{
    if (editor == nullptr || hints == nullptr)
        return false;
    const auto* constrainer = editor->getConstrainer();
    const auto ratio = constrainer != nullptr ? constrainer->getFixedAspectRatio() : 0.0;
    hints->can_resize_horizontally = guiCanResize();
    hints->can_resize_vertically = guiCanResize();
    hints->preserve_aspect_ratio = ratio > 0.0;
    hints->aspect_ratio_width = ratio > 0.0 ? (uint32_t) juce::roundToInt (ratio * 1000.0) : 0;
    hints->aspect_ratio_height = ratio > 0.0 ? 1000 : 0;
    return true;
}

ClapEditorSize ClapPlugin::editorSizes() const
{
    ClapEditorSize sizes;
    sizes.scale = editorScale();
    if (const auto* constrainer = editor->getConstrainer())
    {
        sizes.minimumWidth = constrainer->getMinimumWidth();
        sizes.minimumHeight = constrainer->getMinimumHeight();
        sizes.maximumWidth = constrainer->getMaximumWidth();
        sizes.maximumHeight = constrainer->getMaximumHeight();
        sizes.aspectRatio = constrainer->getFixedAspectRatio();
    }
    return sizes;
}

bool ClapPlugin::guiAdjustSize (uint32_t* width, uint32_t* height) const
{
    if (editor == nullptr || width == nullptr || height == nullptr || ! guiCanResize())
        return false;
    const auto size = editorSizes().adjusted (*width, *height);
    *width = (uint32_t) size.width;
    *height = (uint32_t) size.height;
    return true;
}

bool ClapPlugin::guiSetSize (uint32_t width, uint32_t height)
{
    jassert (isMainThread());
    if (editor == nullptr || width == 0 || height == 0)
        return false;
    hostSize = std::pair { width, height };
    fitEditorTo (width, height);
    return true;
}

void ClapPlugin::fitEditorTo (uint32_t width, uint32_t height)
{
    const auto sizes = editorSizes();
    const auto logical = sizes.logicalFor (width, height);
    const juce::ScopedValueSetter<bool> fromHost (resizingFromHost, true);
   #if JUCE_WINDOWS
    // Sizes come from the host, already within the editor's limits and aspect. The framework's
    // window would constrain them again (it takes the editor's constrainer back whenever the
    // editor moves in the component tree), from physical pixels rounded to logical ones and
    // back down: at 125 % a height of 454 became 453.
    if (auto* peer = editor->getPeer())
        peer->setConstrainer (nullptr);
   #endif
    editor->setSize (logical.width, logical.height);
   #if JUCE_WINDOWS
    // The framework rounds the window's size in physical pixels its own way (at 125 % a
    // logical 584 became 731, not 730): the window is made exactly the size the host's pixels
    // give, and the framework lays the editor out in it.
    if (auto* peer = editor->getPeer())
    {
        const auto pixels = sizes.hostPixels (logical);
        auto* window = (HWND) peer->getNativeHandle();
        RECT client {};
        if (GetClientRect (window, &client) != 0 && (client.right != pixels.width || client.bottom != pixels.height))
            SetWindowPos (window, nullptr, 0, 0, pixels.width, pixels.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
    }
   #endif
}

bool ClapPlugin::guiSetParent (const clap_window_t* window)
{
    jassert (isMainThread());
    if (editor == nullptr || window == nullptr || window->api == nullptr || std::strcmp (window->api, windowApi) != 0)
        return false;
   #if JUCE_WINDOWS
    auto* native = window->win32;
   #else
    auto* native = reinterpret_cast<void*> (window->x11);
   #endif
    if (native == nullptr)
        return false;
    editor->setOpaque (true);
    editor->addToDesktop (0, native);
    uint32_t width = 0, height = 0;
    if (guiGetSize (&width, &height))
        hostSize = std::pair { width, height };
    return true;
}

bool ClapPlugin::guiShow (bool visible)
{
    if (editor == nullptr)
        return false;
    editor->setVisible (visible);
    return true;
}

void ClapPlugin::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // A size the editor chose itself (its opening size asked again, a host's stale layout
    // corrected): the host resizes its window to it.
    if (wasResized && ! resizingFromHost && &component == editor.get())
        askHostToResize();
}

void ClapPlugin::askHostToResize()
{
    if (editor == nullptr)
        return;
    // The editor's size in the host's pixels at its scale now (its window may follow later).
    const auto sizes = editorSizes();
    const auto wanted = sizes.hostPixels ({ editor->getWidth(), editor->getHeight() });
    const auto width = (uint32_t) wanted.width, height = (uint32_t) wanted.height;
    // Already the size of the host's window.
    if (hostSize.has_value() && *hostSize == std::pair { width, height })
        return;
    if (hostGui != nullptr && hostGui->request_resize != nullptr && hostGui->request_resize (host, width, height))
    {
        hostSize = std::pair { width, height };
       #if JUCE_WINDOWS
        fitEditorTo (width, height); // its window exactly that size, as the host's will be
       #endif
        return;
    }
    // Refused: the editor fits the window the host keeps.
    if (hostSize.has_value())
        fitEditorTo (hostSize->first, hostSize->second);
}

void ClapPlugin::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // A preset saved, renamed or loaded in the editor changes what the host would save
    // without changing a parameter: the host is told, so the project asks to be saved.
    if (details.nonParameterStateChanged && hostState != nullptr && hostState->mark_dirty != nullptr && isMainThread())
        hostState->mark_dirty (host);
}
