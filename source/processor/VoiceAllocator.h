#pragma once

#include "ProcessSpec.h"
#include "control/ControlChain.h"
#include "control/GestureEngine.h"
#include "control/PerformInputs.h"
#include "control/SlotPool.h"
#include "model/BirdVoice.h"
#include "model/ControlFrame.h"
#include "model/VoiceQuad.h"
#include "model/VoiceSettings.h"

#include <array>
#include <cstdint>
#include <memory>

// A voice at rest: it takes the settings, is reset with seed, its output
// gain stands at the settings' level at once and its lips are primed at frame.
void primeVoice(fenwip::BirdVoice& voice, const fenwip::VoiceSettings& settings, std::uint64_t seed,
                const fenwip::ControlFrame& frame) noexcept;

// The sixteen perform voices of the anatomical engine. Each slot is a whole
// singing bird: a physical-model voice, its control chain and its own
// gesture engine. The slot pool decides which slot plays which note and how
// loud it is heard; this class runs the chains once per control period and
// renders the voices between, four side by side in each of four voice quads
// (slot k is lane k % 4 of quad k / 4).
//
// Control periods are 32 host samples on a fixed grid kept by the caller:
// step() runs at each grid point and gives every sounding slot its frame for
// the end of the period; render() may then be called for any cut of the
// period (MIDI events cut it), and ramps each voice across its share.
//
// Threads: construction and prepare() on the message thread (they
// allocate); everything else on the audio thread, without allocation or
// locks. The slots (several megabytes) live on the heap, made once at
// construction; the allocator is never copied.
class VoiceAllocator
{
public:
    static constexpr int kSlots = fenwip::control::SlotPool::kSlots;
    static constexpr int kControlPeriod = 32;
    static constexpr int kLanes = fenwip::VoiceQuad::kLanes;
    static constexpr int kQuads = kSlots / kLanes;

    struct Slot
    {
        fenwip::BirdVoice* voice = nullptr; // a lane of the slot's quad
        fenwip::control::ControlChain chain;
        fenwip::control::GestureEngine gesture;
        fenwip::ControlFrame frame;      // at the end of the current period
        fenwip::ControlFrame periodFrom; // at its start
    };

    VoiceAllocator();
    ~VoiceAllocator();
    VoiceAllocator(const VoiceAllocator&) = delete;
    VoiceAllocator& operator=(const VoiceAllocator&) = delete;

    // Message thread. Prepares every voice for processSpec (its rate is the
    // host's as given; the engine rates use rate, which is positive), sets
    // the chains up for rate / 32 and frees every slot.
    void prepare(const fenwip::ProcessSpec& processSpec, double rate);
    // Message thread, after prepare: every voice takes the settings, is
    // reset with their seed (0 counts as 1) and primed at frame, which also
    // becomes its control frame.
    void primeVoices(const fenwip::VoiceSettings& settings, const fenwip::ControlFrame& frame);

    double controlRate() const noexcept { return rate / kControlPeriod; }

    // Audio thread: the layout of the moment (see SlotPool::setLayout) and
    // the sustain pedal; in the single layout slot 0 then follows the
    // keyboard (keyDown: any key is down).
    void setLayout(fenwip::control::PerformLayout layout, int keyboardNote, int keyboardVelocity, bool keyDown,
                   bool pedalDown) noexcept;
    void noteOn(int note, int velocity, std::uint32_t seed, int limit) noexcept;
    void noteOff(int note) noexcept;
    // Releases every active slot with its fade (all sound off, engine switch).
    void allNotesOff() noexcept;
    // All notes off, bypass: the pedal rises and every playing slot, held or
    // sustained, is released as its note-off would be.
    void releasePlaying() noexcept;
    // Releases the oldest playing slot with its fade; false when none plays.
    bool shedOldestPlaying() noexcept;

    // Audio thread, at a grid point: waiting notes start, then every
    // sounding slot's chain runs once.
    void step(const fenwip::control::PerformInputs& in) noexcept;
    // Audio thread: renders samples [offset, offset + len) of the current
    // period of every sounding slot and adds them to left and right with the
    // slots' fades and pans. offset + len is at most 32.
    void render(int offset, int len, float spread, float* left, float* right) noexcept;

    int activeHeldCount() const noexcept { return pool.activeHeldCount(); }
    int playingCount() const noexcept { return pool.playingCount(); }
    const fenwip::control::SlotPool& slotPool() const noexcept { return pool; }
    const Slot& slot(int k) const noexcept { return slots[(std::size_t) k]; }

private:
    void beginNote(int k, const fenwip::control::PerformInputs& in) noexcept;
    fenwip::VoiceSettings slotSettings(int k, const fenwip::control::PerformInputs& in) const noexcept;
    void stepSlot(int k, const fenwip::control::PerformInputs& in) noexcept;
    void renderVoices(int offset, int len) noexcept;

    std::unique_ptr<Slot[]> slots;
    std::unique_ptr<fenwip::VoiceQuad[]> quads;
    fenwip::control::SlotPool pool;
    std::array<std::array<float, kControlPeriod>, kSlots> scratch {};
    double rate = 48000.0;
    bool prepared = false;
};
