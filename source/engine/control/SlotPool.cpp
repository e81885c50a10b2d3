#include "control/SlotPool.h"

#include "control/NoteSeed.h"

#include <algorithm>

namespace fenwip::control
{
struct SlotPool::Scan
{
    int sameNote = -1; // the first playing slot of the note
    int firstFree = -1;
    int heldCount = 0;
    int playingCount = 0;
    int oldestPlaying = -1;
    int oldestReleased = -1;
};

void SlotPool::prepare(int fadeSamples) noexcept
{
    fadeLength = std::max(1, fadeSamples);
    reset();
}

void SlotPool::reset() noexcept
{
    for (auto& s : slots)
    {
        s = SlotRecord {};
        s.pan.setRate(fadeLength);
    }
    current = PerformLayout::off;
    ageCounter = 1;
    pedal = false;
}

void SlotPool::setLayout(PerformLayout next) noexcept
{
    if (next == current)
        return;
    const PerformLayout previous = current;
    current = next;
    if (previous == PerformLayout::single)
        release(0);
    if (previous == PerformLayout::polyphonic)
        releaseAll();
    if (next != PerformLayout::single)
        return;

    for (int k = 1; k < kSlots; ++k)
        if (slots[(std::size_t) k].active)
            release(k);
    auto& first = slots[0];
    first.startPending = false;
    first.active = true;
    fadeIn(first);
}

void SlotPool::fadeIn(SlotRecord& s) noexcept
{
    // Still heard: back up from here. Silent: start afresh at a step.
    if (s.silent())
        s.startPending = true;
    else
        s.fade.rampTo(1.0f, fadeLength);
}

SlotPool::Scan SlotPool::scan(int note) const noexcept
{
    Scan r;
    for (int k = 0; k < kSlots; ++k)
    {
        const auto& s = slots[(std::size_t) k];
        if (!s.active)
        {
            if (r.firstFree < 0)
                r.firstFree = k;
            continue;
        }
        if (s.playing() && s.note == note && r.sameNote < 0)
            r.sameNote = k;
        int& oldest = s.playing() ? r.oldestPlaying : r.oldestReleased;
        if (oldest < 0 || s.age < slots[(std::size_t) oldest].age)
            oldest = k;
        r.heldCount += s.held ? 1 : 0;
        r.playingCount += s.playing() ? 1 : 0;
    }
    return r;
}

int SlotPool::choose(int note, int limit) noexcept
{
    const Scan r = scan(note);
    if (r.sameNote >= 0)
        return r.sameNote;
    if (r.playingCount < std::max(1, limit) && r.firstFree >= 0)
        return r.firstFree;
    if (r.oldestReleased >= 0)
        return r.oldestReleased;
    if (r.oldestPlaying >= 0)
        return r.oldestPlaying;
    return std::max(0, r.firstFree);
}

int SlotPool::noteOn(int note, int velocity, std::uint32_t seed, int limit) noexcept
{
    if (current != PerformLayout::polyphonic)
        return -1;
    const int k = choose(note, limit);
    assign(k, note, velocity, seed);
    return k;
}

void SlotPool::assign(int k, int note, int velocity, std::uint32_t seed) noexcept
{
    auto& s = slots[(std::size_t) k];
    s.note = note;
    s.velocity = velocity;
    s.seed = seed != 0 ? seed : 1u;
    s.age = ageCounter++;
    s.active = true;
    s.held = true;
    s.sustained = false; // a stolen or struck-again slot is the new key's
    s.startPending = true;
    // A slot still heard fades out first; the note starts once it is silent.
    if (s.silent())
        s.fade.jumpTo(0.0f);
    else
        s.fade.rampTo(0.0f, fadeLength);
}

void SlotPool::noteOff(int note) noexcept
{
    for (int k = 0; k < kSlots; ++k)
    {
        auto& s = slots[(std::size_t) k];
        if (!s.active || !s.held || s.note != note)
            continue;
        if (pedal)
        {
            // A note still waiting for its slot starts all the same.
            s.held = false;
            s.sustained = true;
        }
        else
            release(k);
    }
}

void SlotPool::setPedal(bool down) noexcept
{
    pedal = down;
    if (down)
        return;
    for (int k = 0; k < kSlots; ++k)
        if (slots[(std::size_t) k].sustained)
            endSustain(k);
}

void SlotPool::endSustain(int k) noexcept
{
    // The single voice ends as its key's release would have: its own
    // envelope fades it, the slot stays heard.
    if (isSingleVoice(k))
        slots[(std::size_t) k].sustained = false;
    else
        release(k);
}

void SlotPool::releaseAll() noexcept
{
    for (int k = 0; k < kSlots; ++k)
        if (slots[(std::size_t) k].active)
            release(k);
}

void SlotPool::releasePlaying() noexcept
{
    for (int k = 0; k < kSlots; ++k)
        if (slots[(std::size_t) k].active && slots[(std::size_t) k].playing())
            release(k);
}

bool SlotPool::releaseOldestPlaying() noexcept
{
    const int oldest = scan(-1).oldestPlaying;
    if (oldest < 0)
        return false;
    release(oldest);
    return true;
}

void SlotPool::release(int k) noexcept
{
    auto& s = slots[(std::size_t) k];
    s.held = false;
    s.sustained = false;
    // A note that never started is dropped; what still sounds fades out.
    s.startPending = false;
    s.fade.rampTo(0.0f, fadeLength);
    freeIfDone(k);
}

void SlotPool::freeIfDone(int k) noexcept
{
    auto& s = slots[(std::size_t) k];
    if (s.playing() || s.startPending || !s.silent())
        return;
    if (isSingleVoice(k))
        return; // the single voice stays, silent until the next key
    s.active = false;
    s.note = -1;
}

void SlotPool::followKeyboard(int note, int velocity, bool keyDown) noexcept
{
    if (current != PerformLayout::single)
        return;
    auto& s = slots[0];
    s.note = s.voiceNote = note;
    s.velocity = s.voiceVelocity = velocity;
    // Only a note that was playing is kept: the pedal alone starts none.
    s.sustained = !keyDown && pedal && s.playing();
    s.held = keyDown;
    s.active = true;
    // Faded out by an all-sound-off or a shed while idle: back in on a key.
    if (keyDown && s.fade.to != 1.0f && !s.startPending)
        fadeIn(s);
}

std::uint32_t SlotPool::startWaitingNotes() noexcept
{
    std::uint32_t started = 0;
    for (int k = 0; k < kSlots; ++k)
    {
        const auto& s = slots[(std::size_t) k];
        if (s.active && s.startPending && s.silent())
        {
            start(k);
            started |= 1u << k;
        }
    }
    return started;
}

void SlotPool::start(int k) noexcept
{
    auto& s = slots[(std::size_t) k];
    s.startPending = false;
    s.voiceNote = s.note;
    s.voiceVelocity = s.velocity;
    // The single voice has no per-note variation.
    const NoteJitter jitter = isSingleVoice(k) ? NoteJitter {} : noteJitter(s.seed);
    s.bodyJitter = jitter.body;
    s.toneJitter = jitter.tone;
    s.fade.rampTo(1.0f, fadeLength);
    s.pan.jumpTo(panTarget(k, lastSpread));
}

PanGains SlotPool::panTarget(int k, float spread) const noexcept
{
    return slotPan(k, spread, !(isSingleVoice(k)));
}

void SlotPool::refreshPans(float spread) noexcept
{
    // A released slot keeps its place while it fades: moving it as well
    // would change its level faster than the fade does.
    lastSpread = spread;
    for (int k = 0; k < kSlots; ++k)
        if (slots[(std::size_t) k].active && slots[(std::size_t) k].playing())
            slots[(std::size_t) k].pan.target = panTarget(k, spread);
}

bool SlotPool::renders(int k) const noexcept
{
    const auto& s = slots[(std::size_t) k];
    return s.active && !(s.startPending && s.silent());
}

void SlotPool::mix(int k, const float* voice, int len, float* left, float* right) noexcept
{
    auto& s = slots[(std::size_t) k];
    for (int i = 0; i < len; ++i)
    {
        const float x = s.fade.gainAt(i) * voice[i];
        const PanGains p = s.pan.next();
        left[i] += x * p.left;
        right[i] += x * p.right;
    }
    s.fade.advance(len);
    freeIfDone(k);
}

int SlotPool::activeHeldCount() const noexcept
{
    return scan(-1).heldCount;
}

int SlotPool::playingCount() const noexcept
{
    return scan(-1).playingCount;
}
} // namespace fenwip::control
