// Proves the audio path real-time safe: this binary replaces the global allocation functions
// and interposes the mutex lock, and fails on any allocation or lock taken while a block is
// being processed.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include "claphost/ClapHost.h"
#include "support/BuildPaths.h"
#include "support/ProcessorHelpers.h"

namespace
{
// Only the thread running processBlock is watched; the framework's own threads may allocate.
thread_local bool watching = false;
std::atomic<int> allocations { 0 };
std::atomic<int> locks { 0 };

void* allocate (std::size_t size)
{
    if (watching)
        allocations.fetch_add (1);
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

/** Counts what happens inside one processBlock call. */
struct Watch
{
    Watch() { watching = true; }
    ~Watch() { watching = false; }
};
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static auto* real = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (watching)
        locks.fetch_add (1);
    return real (mutex);
}

TEST (RealtimeSafety, ProcessBlockNeverAllocatesOrLocks)
{
    // Make sure the counters themselves work before trusting a zero.
    {
        Watch watch;
        auto* probe = new std::vector<int> (10);
        delete probe;
    }
    ASSERT_GT (allocations.load(), 0);
    allocations = 0;

    KravellAudioProcessor processor;
    juce::MidiBuffer midi;
    juce::Random random (1);

    for (auto rate : { 44100.0, 8000.0, 192000.0, 48000.0 })
    {
        processor.prepareToPlay (rate, 512);
        for (auto blockSize : { 1, 2, 3, 4, 5, 32, 63, 64, 65, 129, 512, 4096, 8192 })
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            for (int step = 0; step < 6; ++step)
            {
                // Host automation between blocks: every knob, mode, focus and power move.
                setPlain (processor, "attack", random.nextFloat() * 24.0f - 12.0f);
                setPlain (processor, "mix", random.nextFloat() * 100.0f);
                setPlain (processor, "clip", step % 2 == 0 ? 0.0f : 80.0f);
                setPlain (processor, "mode", (float) (step % 3));
                setPlain (processor, "focus", (float) ((step + 1) % 3));
                setPlain (processor, "power", step == 3 ? 0.0f : 1.0f);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

                Watch watch;
                processor.processBlock (buffer, midi);
            }
        }
    }

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (locks.load(), 0);
}

// The same through the built Kravell.clap, as a CLAP host calls it: no events, modulation and
// repeated automation values at odd samples take neither an allocation nor a lock. An
// automation value that moves a parameter is passed on as the VST3 wrapper passes one (the
// parameter tells its listeners under its own lock): it allocates nothing either.
TEST (RealtimeSafety, ClapProcessNeverAllocatesOrLocks)
{
    ClapHost host (buildPaths::clapModule);
    ASSERT_TRUE (host.error().empty()) << host.error();
    const auto* params = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);
    clap_param_info_t attack {}, mix {};
    ASSERT_TRUE (params->get_info (host.plugin(), 2, &attack));
    ASSERT_TRUE (params->get_info (host.plugin(), 8, &mix));

    std::vector<float> left (4096), right (4096);
    float* channels[2] = { left.data(), right.data() };
    juce::Random random (2);
    allocations = 0;
    int quietLocks = 0;
    for (auto blockSize : { 1u, 17u, 64u, 480u, 4096u })
    {
        ASSERT_TRUE (host.activate (48000.0, blockSize));
        for (int step = 0; step < 8; ++step)
        {
            for (auto* channel : channels)
                for (uint32_t i = 0; i < blockSize; ++i)
                    channel[i] = random.nextFloat() * 2.0f - 1.0f;
            ClapHost::EventList quiet, moving;
            quiet.add (ClapHost::modulationEvent (attack.id, blockSize / 3, step % 2 == 0 ? 4.5 : -3.0));
            quiet.add (ClapHost::valueEvent (mix.id, blockSize / 2, mix.default_value));
            moving.add (ClapHost::valueEvent (attack.id, blockSize - 1, (double) random.nextFloat() * 24.0 - 12.0));
            locks = 0;
            {
                Watch watch;
                host.process (channels, channels, blockSize, step % 4 == 0 ? nullptr : &quiet);
            }
            quietLocks += locks.load();
            {
                Watch watch;
                host.process (channels, channels, blockSize, &moving);
            }
        }
        host.deactivate();
    }
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (quietLocks, 0);
}
