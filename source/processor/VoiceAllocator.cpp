/*
 * Runs the perform slots between the slot pool and the voice quads. The pool decides which slots
 * start, sound and fade. step() begins the notes the pool has just started, then advances each
 * sounding slot's control chain, keeping its frames for the period's start and end. render() ramps
 * each voice between those frames over the requested cut of the 32-sample period, renders the
 * quads into per-slot scratch buffers and lets the pool mix that scratch into left and right.
 * setLayout, noteOn, step and render do nothing until prepare() has run.
 */
#include "VoiceAllocator.h"

#include "control/MovementTable.h"

#include <algorithm>
#include <cmath>

namespace
{
using fenwip::ControlFrame;
using fenwip::control::PerformLayout;

// The frame a fraction t of the way from a to b; exact at both ends.
ControlFrame frameAt(const ControlFrame& a, const ControlFrame& b, int num, int den) noexcept
{
    if (num <= 0)
        return a;
    if (num >= den)
        return b;
    // Between the ends each listed field is blended linearly; for example, num 8 of den 32 gives t
    // = 0.25, a quarter of the way from a to b.
    const float t = (float) num / (float) den;
    ControlFrame f;
    for (auto field : fenwip::kControlFrameFields)
        f.*field = a.*field + (b.*field - a.*field) * t;
    return f;
}
} // namespace

VoiceAllocator::VoiceAllocator()
    : slots(std::make_unique<Slot[]>((std::size_t) kSlots)), quads(std::make_unique<fenwip::VoiceQuad[]>((std::size_t) kQuads))
{
    // Slot k borrows lane k % kLanes of quad k / kLanes. The quads own the voices, so these
    // pointers hold as long as both arrays, which are made only here.
    for (int k = 0; k < kSlots; ++k)
        slots[(std::size_t) k].voice = &quads[(std::size_t) (k / kLanes)].voice(k % kLanes);
}

VoiceAllocator::~VoiceAllocator() = default;

void VoiceAllocator::prepare(const fenwip::ProcessSpec& processSpec, double positiveRate)
{
    // A non-positive rate would give a zero or negative control rate, so 48 kHz is used instead.
    rate = positiveRate > 0.0 ? positiveRate : 48000.0;
    fenwip::control::ensureGrammarMove();
    for (int q = 0; q < kQuads; ++q)
        quads[(std::size_t) q].prepare(processSpec);
    for (int k = 0; k < kSlots; ++k)
    {
        auto& s = slots[(std::size_t) k];
        // Every slot is left silent: its voice is primed at a default frame, its chain is set up
        // at rate / 32 with the slot's own gesture engine, its gesture is released and both of its
        // frames rest.
        s.voice->primeLabial(ControlFrame {});
        s.chain.prepare(controlRate(), &s.gesture);
        s.gesture.noteOff();
        s.frame = s.periodFrom = ControlFrame {};
    }
    // The pool gets 5 ms in samples, at least 1; for example, 48000 Hz gives 240.
    pool.prepare(std::max(1, (int) std::lround(rate * 0.005)));
    prepared = true;
}

void primeVoice(fenwip::BirdVoice& voice, const fenwip::VoiceSettings& settings, std::uint64_t seed,
                const ControlFrame& frame) noexcept
{
    voice.applySettings(settings);
    voice.reset(seed);
    // The gain jumps, and both ends of its ramp are set to the same level, so the voice does not
    // slide from an earlier gain.
    voice.jumpOutputGain((float) settings.outputGainDb);
    voice.outGainDbFrom = voice.outGainDbTo = (float) settings.outputGainDb;
    voice.primeLabial(frame);
}

void VoiceAllocator::primeVoices(const fenwip::VoiceSettings& settings, const ControlFrame& frame)
{
    for (int k = 0; k < kSlots; ++k)
    {
        auto& s = slots[(std::size_t) k];
        // Every slot gets the same seed, so all voices start alike.
        primeVoice(*s.voice, settings, settings.seed != 0 ? settings.seed : 1, frame);
        s.frame = s.periodFrom = frame;
    }
}

void VoiceAllocator::setLayout(PerformLayout layout, int keyboardNote, int keyboardVelocity, bool keyDown,
                               bool pedalDown) noexcept
{
    if (!prepared)
        return;
    pool.setLayout(layout);
    pool.setPedal(pedalDown);
    pool.followKeyboard(keyboardNote, keyboardVelocity, keyDown);
}

void VoiceAllocator::noteOn(int note, int velocity, std::uint32_t seed, int limit) noexcept
{
    if (prepared)
        pool.noteOn(note, velocity, seed, limit);
}

void VoiceAllocator::noteOff(int note) noexcept
{
    pool.noteOff(note);
}

void VoiceAllocator::allNotesOff() noexcept
{
    pool.releaseAll();
}

void VoiceAllocator::releasePlaying() noexcept
{
    pool.setPedal(false);
    pool.releasePlaying();
}

bool VoiceAllocator::shedOldestPlaying() noexcept
{
    return pool.releaseOldestPlaying();
}

void VoiceAllocator::beginNote(int k, const fenwip::control::PerformInputs& in) noexcept
{
    // Nobody hears the slot yet: its voice starts from rest at the note's
    // own settings (a body size jumped to, not slid to from the last note's,
    // which would bend the pitch for a tenth of a second), with a silent
    // frame, so nothing of an earlier note leaks into the fade-in.
    auto& s = slots[(std::size_t) k];
    const auto& record = pool.slot(k);
    const auto settings = slotSettings(k, in);
    s.voice->applySettings(settings);
    // The single voice takes the shared gesture seed from the inputs; a pool slot takes its own
    // note seed.
    s.voice->reset(pool.isSingleVoice(k) ? in.singleGestureSeed : record.seed);
    s.voice->jumpOutputGain((float) settings.outputGainDb);
    // Only the pressure is zeroed. The other frame fields carry over from the slot's last frame,
    // so the lips are primed where the last note left them, but with no breath.
    s.frame.pressure = 0.0f;
    s.voice->primeLabial(s.frame);
    s.periodFrom = s.frame;
    s.chain.resetForNote();
}

void VoiceAllocator::step(const fenwip::control::PerformInputs& in) noexcept
{
    if (!prepared)
        return;
    // started is a bit mask in which bit k marks slot k's note as begun at this grid point; for
    // example, 0b101 starts slots 0 and 2. Notes begin before any chain runs, so a new slot's
    // first step already sees its reset voice.
    const std::uint32_t started = pool.startWaitingNotes();
    for (int k = 0; k < kSlots; ++k)
        if ((started & (1u << k)) != 0)
            beginNote(k, in);
    for (int k = 0; k < kSlots; ++k)
        if (pool.renders(k))
            stepSlot(k, in);
}

fenwip::VoiceSettings VoiceAllocator::slotSettings(int k, const fenwip::control::PerformInputs& in) const noexcept
{
    fenwip::VoiceSettings settings = in.settings;
    // A pool slot scales the body by its jitter weighted by variation: body 1.0, jitter 1.1 and
    // variation 0.5 give 1.0 × (1 + 0.1 × 0.5) = 1.05, clamped to 0.25–4. The single voice keeps
    // the body size given in the inputs.
    if (!pool.isSingleVoice(k))
        settings.bodyScale = std::clamp(
            settings.bodyScale * (1.0 + (pool.slot(k).bodyJitter - 1.0) * in.variationClamped), 0.25, 4.0);
    return settings;
}

void VoiceAllocator::stepSlot(int k, const fenwip::control::PerformInputs& in) noexcept
{
    auto& s = slots[(std::size_t) k];
    const auto& record = pool.slot(k);
    const bool single = pool.isSingleVoice(k);

    // Tone takes the slot's jitter in the same way and is clamped to 0–1: tone 0.9, jitter 0.4 and
    // variation 0.5 give 1.1, which clamps to 1.
    const double slotTone = std::clamp(in.tone + record.toneJitter * in.variationClamped, 0.0, 1.0);
    fenwip::control::writeGestureInputs(s.gesture, in, slotTone);

    const auto settings = slotSettings(k, in);
    s.voice->applySettings(settings); // nothing happens when they are unchanged
    s.voice->outGainDbFrom = s.voice->outGainDbTo = (float) settings.outputGainDb;

    fenwip::control::ChainSlot chainSlot;
    chainSlot.held = record.sings();
    // A pool slot's pitch is its note in cents, with a negative note read as 0; note 60 gives 6000
    // cents. Its velocity of 127 maps to 1.
    chainSlot.noteCents = single ? in.noteCents : std::max(record.voiceNote, 0) * 100.0;
    chainSlot.velocity = single ? in.velocity : record.voiceVelocity / 127.0;
    chainSlot.bodyScale = settings.bodyScale;
    chainSlot.tone = slotTone;
    chainSlot.gestureSeed = record.seed;
    chainSlot.single = single;

    // The old end frame becomes the new start, so render ramps on from where the last period
    // ended.
    s.periodFrom = s.frame;
    s.frame = s.chain.step(in, chainSlot);
}

void VoiceAllocator::renderVoices(int offset, int len) noexcept
{
    // The one place the slots' voices render: every sounding slot's share of
    // the period, ramped between its frames at the share's two ends, four
    // slots side by side in each quad (a quad with no sounding slot costs
    // nothing; allocation fills the slots in order, so quads fill up first).
    for (int q = 0; q < kQuads; ++q)
    {
        // lanes is a bit mask of the quad's sounding lanes; out stays null for the silent ones.
        unsigned lanes = 0;
        float* out[kLanes] = {};
        for (int l = 0; l < kLanes; ++l)
        {
            const int k = q * kLanes + l;
            if (!pool.renders(k))
                continue;
            auto& s = slots[(std::size_t) k];
            // These are the frames at the cut's two ends: offset 8 and len 16 ramp from 8/32 to
            // 24/32 of the way between the period's frames.
            s.voice->frameFrom = frameAt(s.periodFrom, s.frame, offset, kControlPeriod);
            s.voice->frameTo = frameAt(s.periodFrom, s.frame, offset + len, kControlPeriod);
            out[l] = scratch[(std::size_t) k].data();
            lanes |= 1u << l;
        }
        if (lanes != 0)
            quads[(std::size_t) q].render(len, out, lanes);
    }
}

void VoiceAllocator::render(int offset, int len, float spread, float* left, float* right) noexcept
{
    // The cut is clipped to the period, so offset 24 with len 16 renders 8 samples. A cut that
    // starts at or past the end renders nothing.
    len = std::min(len, kControlPeriod - offset);
    if (!prepared || len <= 0 || left == nullptr || right == nullptr)
        return;
    // Pans follow the current spread before any slot is mixed.
    pool.refreshPans(spread);
    renderVoices(offset, len);
    // The scratch holds each voice's rendered samples, and the pool adds them to the outputs with
    // the slot's fade and pan.
    for (int k = 0; k < kSlots; ++k)
        if (pool.renders(k))
            pool.mix(k, scratch[(std::size_t) k].data(), len, left, right);
}
