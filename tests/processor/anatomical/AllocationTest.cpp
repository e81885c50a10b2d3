// Counts heap allocations made while blocks are processed, after preparation:
// the audio thread must never allocate. This file replaces the global
// operator new and delete and the C allocator for the whole test binary;
// counting is on only inside a CountingScope.
#include "AnatomicalFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> counting {false};
std::atomic<int> allocations {0};

void noteAllocation() noexcept
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
}

struct CountingScope
{
    CountingScope()
    {
        allocations = 0;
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
    int total = 0;
    for (float type : {1.0f, 0.0f, 1.0f})
    {
        voiceType.setValueNotifyingHost(type); // message-thread work, not counted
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
    EXPECT_EQ(total, 0) << "the processor's blocks, switching engines both ways";
}
} // namespace
