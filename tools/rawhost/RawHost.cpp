/*
 * Loads a VST3 bundle's shared object by hand on Linux and drives one plug-in instance through the
 * raw VST3 interfaces, with no hosting layer in between. Module opens the library, enters it and
 * finds the first audio effect class. Instance then creates component and controller from Module's
 * factory, connects them, gives the controller the component's state and switches on stereo
 * processing; its destructor undoes all of this in reverse. State moves in and out through two
 * host-side streams: ByteStream serves stored bytes in one of three StreamKind behaviours, and
 * WriteStream collects what getState writes. Two helpers pack and unpack the plug-in's XML state
 * block.
 */
#include "rawhost/RawHost.h"

#include <pluginterfaces/vst/ivsthostapplication.h>

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <stdexcept>
#include <sys/utsname.h>

namespace rawhost
{
using namespace Steinberg;

namespace
{
/** Bytes behind the IBStream interface; as a sizeable stream it also answers
    ISizeableStream, as most hosts' streams do. */
class ByteStream final : public IBStream,
                         public ISizeableStream
{
public:
    // Copies the bytes, so the caller's buffer need not outlive the stream.
    ByteStream (const void* data, size_t size, StreamKind kindIn)
        : bytes (static_cast<const char*> (data), static_cast<const char*> (data) + size), kind (kindIn)
    {
    }

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, IBStream::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IBStream*> (this);
            return kResultOk;
        }
        // A readOnly stream does not answer ISizeableStream, so a reader cannot ask its size and
        // must read until a read comes back empty; both sizeable kinds answer it.
        if (kind != StreamKind::readOnly && FUnknownPrivate::iidEqual (queried, ISizeableStream::iid))
        {
            addRef();
            *obj = static_cast<ISizeableStream*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return (uint32) ++references; }
    // The count starts at one (see the field below), so the creator holds the first reference and
    // the last release deletes the stream.
    uint32 PLUGIN_API release() override
    {
        const auto left = --references;
        if (left == 0)
            delete this;
        return (uint32) left;
    }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto available = (int64) bytes.size() - position;
        // sizeableInPieces hands out at most five bytes per call: a 100-byte request on 12 stored
        // bytes yields 5, 5, 2, then 0.
        const auto wanted = kind == StreamKind::sizeableInPieces ? std::min (numBytes, (int32) 5) : numBytes;
        // Clamped between zero and what remains, so a read at the end or a negative request copies
        // nothing.
        const auto count = (int32) std::max ((int64) 0, std::min ((int64) wanted, available));
        if (count > 0)
            std::memcpy (buffer, bytes.data() + position, (size_t) count);
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = count;
        // A read that gets no bytes for a nonzero request reports kResultFalse, which ends the
        // loop of a reader reading until the stream ends.
        return count > 0 || numBytes == 0 ? kResultOk : kResultFalse;
    }

    // Writing is refused; these streams only feed stored bytes to setState and setComponentState.
    tresult PLUGIN_API write (void*, int32, int32* numBytesWritten) override
    {
        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;
        return kResultFalse;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // Any mode other than kIBSeekSet or kIBSeekCur is taken as seeking from the end.
        const auto base = mode == kIBSeekSet ? 0 : (mode == kIBSeekCur ? position : (int64) bytes.size());
        const auto target = base + pos;
        // A target before the start is refused and leaves the position unchanged; a target past
        // the end is clamped to the size.
        if (target < 0)
            return kInvalidArgument;
        position = std::min (target, (int64) bytes.size());
        if (result != nullptr)
            *result = position;
        return kResultTrue;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos == nullptr)
            return kInvalidArgument;
        *pos = position;
        return kResultTrue;
    }

    tresult PLUGIN_API getStreamSize (int64& size) override
    {
        size = (int64) bytes.size();
        return kResultOk;
    }

    tresult PLUGIN_API setStreamSize (int64) override { return kResultFalse; }

private:
    std::vector<char> bytes;
    StreamKind kind;
    int64 position = 0;
    std::atomic<int> references { 1 };
};

/** The host context handed to initialize: our name, and nothing to create. It lives as long
    as the instance that uses it, so its reference count is not needed. */
class HostContext final : public Vst::IHostApplication
{
public:
    // Copies the fixed name with its terminating zero, which sizeof counts, widening each char to
    // a TChar; the name is well under the 128 characters a String128 holds.
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char text[] = "Kravell test host";
        for (size_t i = 0; i < sizeof (text); ++i)
            name[i] = (Vst::TChar) text[i];
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, Vst::IHostApplication::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
        {
            *obj = static_cast<Vst::IHostApplication*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    // Counting is a no-op because the context is a member of Instance::Host and is destroyed with
    // it, never through release.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

/** A writable stream for getState. */
class WriteStream final : public IBStream
{
public:
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, IBStream::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IBStream*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    // Lives on the caller's stack; reference counting is not needed.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void*, int32, int32* numBytesRead) override
    {
        if (numBytesRead != nullptr)
            *numBytesRead = 0;
        return kResultFalse;
    }

    // Each write appends at the end, and seeking is refused, so bytes are only added in order.
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        data.append (buffer, (size_t) numBytes);
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64, int32, int64*) override { return kResultFalse; }
    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos == nullptr)
            return kInvalidArgument;
        *pos = (int64) data.getSize();
        return kResultTrue;
    }

    juce::MemoryBlock data;
};

// Throws std::runtime_error with the message when the condition fails, so the Module and Instance
// constructors report any failed step as an exception.
void check (bool condition, const char* what)
{
    if (! condition)
        throw std::runtime_error (what);
}
} // namespace

// The stream starts with one reference owned by the caller, who must release it or adopt it with
// owned(), as Instance does.
IBStream* makeStream (const void* data, size_t size, StreamKind kind)
{
    return new ByteStream (data, size, kind);
}

//==============================================================================
Module::Module (const juce::File& bundle)
{
    // The bundle keeps a binary per machine in Contents/<machine>-linux, the machine named as
    // uname names it (x86_64, aarch64), which is how Linux hosts choose the one to load.
    utsname system {};
    check (uname (&system) == 0, "cannot tell which machine this is");
    // For example, bundle Name.vst3 on an x86_64 machine gives
    // Name.vst3/Contents/x86_64-linux/Name.so.
    const auto library = bundle.getChildFile ("Contents/" + juce::String (system.machine) + "-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    // RTLD_NOW resolves every symbol at load, so unresolved ones fail here rather than on first
    // call; RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
    handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    check (handle != nullptr, "cannot load the bundle's shared object");

    using EntryFunction = bool (*) (void*);
    using FactoryFunction = IPluginFactory* (*)();
    auto* entry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry"));
    auto* getFactory = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));
    check (entry != nullptr && getFactory != nullptr, "the module lacks ModuleEntry or GetPluginFactory");
    // ModuleEntry receives the library handle and must succeed before the factory is asked for.
    check (entry (handle), "ModuleEntry failed");
    pluginFactory = getFactory();
    check (pluginFactory != nullptr, "GetPluginFactory returned nothing");

    bool found = false;
    // The scan stops at the first class whose category is the audio effect category; later classes
    // are not examined.
    for (int32 i = 0; i < pluginFactory->countClasses() && ! found; ++i)
    {
        PClassInfo info {};
        found = pluginFactory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0;
        if (found)
            std::memcpy (effectClass, info.cid, sizeof (TUID));
    }
    check (found, "no audio effect class in the factory");
}

Module::~Module()
{
    // The factory is released before ModuleExit and dlclose, because its code lives in the library
    // being unloaded.
    if (pluginFactory != nullptr)
        pluginFactory->release();
    if (handle != nullptr)
    {
        // ModuleExit is optional and is called only when the library exports it.
        if (auto* exitFunction = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
            exitFunction();
        dlclose (handle);
    }
}

//==============================================================================
struct Instance::Host
{
    // Owned together with the instance, so it outlives every call the component or controller can
    // make to it until both are terminated.
    HostContext context;
    // Filled by queryInterface in the constructor; each holds a reference that the destructor
    // releases.
    Vst::IConnectionPoint* componentConnection = nullptr;
    Vst::IConnectionPoint* controllerConnection = nullptr;
};

Instance::Instance (Module& module, double sampleRate, int maxBlockSize)
    : host (std::make_unique<Host>())
{
    auto* factory = module.factory();
    check (factory->createInstance (module.effectClassId(), Vst::IComponent::iid, reinterpret_cast<void**> (&component)) == kResultOk && component != nullptr, "cannot create the component");
    check (component->initialize (&host->context) == kResultOk, "component initialise failed");

    TUID controllerId {};
    // The controller's class ID comes from the component, not from the factory's class list.
    check (component->getControllerClassId (controllerId) == kResultOk, "no controller class");
    check (factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) == kResultOk && controller != nullptr, "cannot create the controller");
    check (controller->initialize (&host->context) == kResultOk, "controller initialise failed");

    component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&host->componentConnection));
    controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&host->controllerConnection));
    check (host->componentConnection != nullptr && host->controllerConnection != nullptr, "no connection points");
    // Connected both ways so messages can flow in either direction; the destructor disconnects
    // both before releasing them.
    host->componentConnection->connect (host->controllerConnection);
    host->controllerConnection->connect (host->componentConnection);

    // As a host does after creating both halves: the controller learns the component's state.
    const auto initial = getState();
    IPtr<IBStream> stream = owned (makeStream (initial.getData(), initial.getSize(), StreamKind::sizeable));
    controller->setComponentState (stream);

    check (component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) == kResultOk && processor != nullptr, "no audio processor");
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    // Each direction gets one stereo bus; a refusal stops construction.
    check (processor->setBusArrangements (&stereo, 1, &stereo, 1) == kResultTrue, "stereo refused");
    // The fields in order are realtime mode, 32-bit samples, the largest block process may
    // receive, and the sample rate.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate };
    check (processor->setupProcessing (setup) == kResultOk, "setupProcessing failed");
    // The buses are activated before setActive, and setActive comes before setProcessing, as the
    // VST3 lifecycle orders them.
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    check (component->setActive (true) == kResultOk, "setActive failed");
    processor->setProcessing (true);
}

Instance::~Instance()
{
    // Undoes the constructor in reverse: stop processing, deactivate, disconnect, drop the
    // interface references, terminate both halves, then release them.
    processor->setProcessing (false);
    component->setActive (false);
    host->componentConnection->disconnect (host->controllerConnection);
    host->controllerConnection->disconnect (host->componentConnection);
    host->componentConnection->release();
    host->controllerConnection->release();
    processor->release();
    controller->terminate();
    component->terminate();
    controller->release();
    component->release();
}

juce::MemoryBlock Instance::getState()
{
    WriteStream stream;
    if (component->getState (&stream) != kResultOk)
        return {};
    return stream.data;
}

void Instance::setState (const void* data, size_t size, StreamKind kind)
{
    // Each side gets its own stream so both read from position zero; a shared stream would leave
    // the controller at the point where the component stopped reading.
    IPtr<IBStream> forComponent = owned (makeStream (data, size, kind));
    component->setState (forComponent);
    IPtr<IBStream> forController = owned (makeStream (data, size, kind));
    controller->setComponentState (forController);
}

void Instance::process (float* left, float* right, int numSamples)
{
    float* channels[] = { left, right };
    Vst::AudioBusBuffers input {}, output {};
    input.numChannels = output.numChannels = 2;
    // Input and output share the same two channel pointers, so the plug-in overwrites the samples
    // it reads.
    input.channelBuffers32 = output.channelBuffers32 = channels;

    // Zero-initialised, so no events, parameter changes or process context are sent; the result of
    // process is ignored.
    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    processor->process (data);
}

int Instance::parameterCount() const
{
    return controller->getParameterCount();
}

double Instance::normalisedValue (int index) const
{
    Vst::ParameterInfo info {};
    // getParamNormalized takes a parameter ID, not an index, so the ID is looked up first; if the
    // lookup fails, info.id stays zero.
    controller->getParameterInfo (index, info);
    return controller->getParamNormalized (info.id);
}

namespace
{
constexpr juce::uint32 pluginXmlMagic = 0x21324356;
}

std::unique_ptr<juce::XmlElement> xmlFromPluginState (const void* data, size_t size)
{
    // A state needs the 4-byte magic number and the 4-byte little-endian length before any text,
    // so eight bytes or fewer cannot hold one.
    if (size <= 8 || juce::ByteOrder::littleEndianInt (data) != pluginXmlMagic)
        return {};
    // A length above INT_MAX turns negative in this cast and is refused below.
    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (textLength <= 0)
        return {};
    const auto available = (int) std::min (size - 8, (size_t) std::numeric_limits<int>::max());
    // Reads no more than the bytes present: a length field of 50 on a 20-byte block reads only the
    // 12 bytes after the header.
    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, std::min (available, textLength)));
}

juce::MemoryBlock pluginStateFromXml (const juce::XmlElement& xml)
{
    // The inner scope ends the MemoryOutputStream before the block's size is read, so the block
    // holds exactly what was written.
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) pluginXmlMagic);
        // A placeholder for the length, which is known only after the XML is written and is
        // patched in below.
        out.writeInt (0);
        xml.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }
    // The text's length, the terminating zero included, after the magic number.
    const auto textLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) block.getSize() - 9);
    // swapIfBigEndian stores the length little-endian, matching writeInt's byte order and the way
    // xmlFromPluginState reads it.
    std::memcpy (juce::addBytesToPointer (block.getData(), 4), &textLength, sizeof (textLength));
    return block;
}
} // namespace rawhost
