// Counts heap allocations and lock acquisitions made while blocks are
// processed, after preparation: the audio thread must never allocate or
// lock. This file replaces the global operator new and delete, the C
// allocator and the POSIX mutex and read-write lock entry points for the
// whole test binary; counting is on only inside a CountingScope.
#include "AnatomicalFixture.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

#include <dlfcn.h>
#include <pthread.h>

namespace
{
std::atomic<bool> counting {false};
std::atomic<int> allocations {0};
std::atomic<int> locks {0};

void noteAllocation() noexcept
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
}

void noteLock() noexcept
{
    if (counting.load(std::memory_order_relaxed))
        locks.fetch_add(1, std::memory_order_relaxed);
}

struct CountingScope
{
    CountingScope()
    {
        allocations = 0;
        locks = 0;
        counting = true;
    }
    ~CountingScope() { counting = false; }
};
} // namespace

// The framework allocates with malloc and realloc directly (its heap blocks),
// the standard library through operator new: count the C allocator, which
// both end in, by interposing it over glibc's.
extern "C"
{
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    *out = __libc_memalign(alignment, size);
    return *out != nullptr ? 0 : 12; // ENOMEM
}
void free(void* p)
{
    __libc_free(p);
}

}

// std::mutex, the framework's critical sections and read-write locks all
// end in these; the real ones are the C library's, looked up once.
template <typename Lock>
int countedLock(int (*&real)(Lock*), const char* name, Lock* lock)
{
    noteLock();
    if (real == nullptr)
        real = (int (*)(Lock*)) dlsym(RTLD_NEXT, name);
    return real(lock);
}

extern "C"
{
int pthread_mutex_lock(pthread_mutex_t* m)
{
    static int (*real)(pthread_mutex_t*) = nullptr;
    return countedLock(real, "pthread_mutex_lock", m);
}
int pthread_mutex_trylock(pthread_mutex_t* m)
{
    static int (*real)(pthread_mutex_t*) = nullptr;
    return countedLock(real, "pthread_mutex_trylock", m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
    static int (*real)(pthread_rwlock_t*) = nullptr;
    return countedLock(real, "pthread_rwlock_rdlock", l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
    static int (*real)(pthread_rwlock_t*) = nullptr;
    return countedLock(real, "pthread_rwlock_wrlock", l);
}
}

void* operator new(std::size_t size)
{
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace
{
TEST(AllocationCounter, SeesTheFrameworkAndTheStandardLibrary)
{
    {
        CountingScope scope;
        juce::MidiBuffer fresh;
        fresh.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
        EXPECT_GT(allocations.load(), 0);
    }
    {
        CountingScope scope;
        std::vector<float> grown;
        grown.resize(1000);
        EXPECT_GT(allocations.load(), 0);
    }
    {
        std::mutex mutex;
        juce::CriticalSection section;
        CountingScope scope;
        { std::lock_guard<std::mutex> hold(mutex); }
        { const juce::ScopedLock hold(section); }
        EXPECT_EQ(locks.load(), 2);
    }
}

// Sixteen perform voices with stealing, releases, all-sound-off and
// all-notes-off, changes of polyphony and mode, and the engine switch's
// release and return: no allocation and no lock in any block.
TEST_F(AnatomicalFixture, PerformModeNeitherAllocatesNorLocks)
{
    perform();
    setPlain("perf.polyphony", 16.0f);
    setPlain("perf.leash", 0.6f); // the gesture engines sing too
    preparePath();
    juce::AudioBuffer<float> buffer(2, 256);
    std::vector<juce::MidiBuffer> script(13);
    for (int n = 0; n < 20; ++n) // 20 notes on 16 slots: four steals
        script[0].addEvent(noteOn(60 + n, 100), n * 7);
    script[1].addEvent(noteOff(62), 3);
    script[1].addEvent(noteOn(62, 80), 90); // restart while it fades
    script[2].addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
    script[3].addEvent(juce::MidiMessage::controllerEvent(1, 123, 0), 10);
    for (int n = 0; n < 16; ++n)
        script[4].addEvent(noteOn(70 + n, 110), n);
    script[6].addEvent(juce::MidiMessage::controllerEvent(1, 120, 0), 5);
    for (int n = 0; n < 16; ++n)
        script[7].addEvent(noteOn(72 + n, 90), 2 * n);
    for (int n = 0; n < 8; ++n)
        script[12].addEvent(noteOn(64 + n, 90), 3 * n);
    const juce::MidiBuffer none;
    auto& polyphony = param("perf.polyphony");
    auto& mode = param("perf.mode");
    int totalAllocations = 0, totalLocks = 0;
    for (int round = 0; round < 3; ++round)
        for (std::size_t b = 0; b < script.size(); ++b)
        {
            // Parameter changes are the host's, not counted.
            if (b == 5)
                polyphony.setValueNotifyingHost(polyphony.convertTo0to1(1.0f));
            if (b == 6)
                polyphony.setValueNotifyingHost(polyphony.convertTo0to1(16.0f));
            if (b == 8)
                mode.setValueNotifyingHost(1.0f);
            if (b == 9)
                mode.setValueNotifyingHost(0.0f);
            CountingScope scope;
            for (int block = 0; block < 8; ++block)
                path.process(buffer, 256, block == 0 ? script[b] : none, nullptr, cache());
            if (b == 10)
                path.releaseForSwitch();
            if (b == 11)
                path.enterFromWhistle();
            totalAllocations += allocations.load();
            totalLocks += locks.load();
        }
    EXPECT_EQ(totalAllocations, 0);
    EXPECT_EQ(totalLocks, 0);
    EXPECT_GT(path.performVoices().activeHeldCount(), 0) << "the script ends with voices held";
}

TEST_F(AnatomicalFixture, ProcessingNeverAllocates)
{
    physiology();
    preparePath();
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi, empty;
    midi.addEvent(noteOn(60, 100), 3);
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 12000), 40);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 77);
    midi.addEvent(noteOn(64, 90), 200);
    midi.addEvent(noteOff(60), 300);
    midi.addEvent(juce::MidiMessage::allNotesOff(1), 400);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 120, 0), 700); // clamped into the block
    {
        CountingScope scope;
        for (int block = 0; block < 50; ++block)
            path.process(buffer, 512, block % 10 == 0 ? midi : empty, nullptr, cache());
        EXPECT_EQ(allocations.load(), 0) << "the anatomical path";
    }

    // The whole processor in the anatomical engine, then switching back and
    // forth so the crossfade and the ring-out run too.
    processor->prepareToPlay(48000.0, 512);
    juce::MidiBuffer hostMidi;
    hostMidi.ensureSize(4096);
    auto& voiceType = *processor->getParameterTree().getParameter("voice.type");
    auto& mode = *processor->getParameterTree().getParameter("perf.mode");
    int total = 0;
    for (float modeValue : {1.0f, 0.0f}) // physiology, then perform
        for (float type : {1.0f, 0.0f, 1.0f})
        {
            // Message-thread work, not counted.
            mode.setValueNotifyingHost(modeValue);
            voiceType.setValueNotifyingHost(type);
            CountingScope scope;
            for (int block = 0; block < 20; ++block)
            {
                hostMidi.clear();
                if (block % 10 == 0)
                    hostMidi.addEvents(midi, 0, 512, 0);
                processor->processBlock(buffer, hostMidi);
            }
            total += allocations.load();
        }
    EXPECT_EQ(total, 0) << "the processor's blocks, switching engines both ways in both modes";
}
} // namespace
