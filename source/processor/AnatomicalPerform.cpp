// The anatomical path's perform mode: MIDI routed to the voice allocator,
// the layout of the moment, the control steps and the voices' mix.
#include "AnatomicalPath.h"

#include "PerformParamReader.h"
#include "VoiceParamReader.h"

#include "control/NoteSeed.h"

#include <algorithm>

namespace
{
using fenwip::control::MidiEffect;
using fenwip::control::PerformLayout;
} // namespace

void AnatomicalPath::syncPerformLayout(const ParamCache& params, bool physiology) noexcept
{
    // Perform mode's voices are released when it is left, when the engine is
    // being left (the crossfade's blocks), and when the single voice and the
    // polyphonic layout take over from each other.
    polyphony = orvane::anatomical::voiceLimit(params);
    auto layout = PerformLayout::polyphonic;
    if (physiology || holdingControls())
        layout = PerformLayout::off;
    else if (polyphony < 2)
        layout = PerformLayout::single;
    allocator.setLayout(layout, keyboard.currentNote, keyboard.currentVelocity, keyboard.heldCount > 0,
                        keyboard.sustain);
}

void AnatomicalPath::routePerformEvent(const MidiEffect& effect, const ParamCache& params, bool physiology) noexcept
{
    syncPerformLayout(params, physiology);
    const bool polyphonic = allocator.slotPool().layout() == PerformLayout::polyphonic;
    switch (effect.kind)
    {
        case MidiEffect::Kind::noteOn:
            noteOnSinceStep = true;
            if (polyphonic)
            {
                const auto seed = fenwip::control::noteSeed(keyboard.noteSerial, effect.note,
                                                            orvane::anatomical::noteSeedBase(params));
                allocator.noteOn(effect.note, effect.velocity, seed, juce::jmin(guard.cap, polyphony));
            }
            break;
        case MidiEffect::Kind::noteOff:
            if (polyphonic)
                allocator.noteOff(effect.note);
            break;
        case MidiEffect::Kind::allNotesOff: allocator.releasePlaying(); break;
        case MidiEffect::Kind::allSoundOff: allocator.allNotesOff(); break;
        case MidiEffect::Kind::none: break;
    }
}

void AnatomicalPath::stepPerform(const ParamCache& params) noexcept
{
    auto in = orvane::anatomical::readPerformInputs(params, keyboard);
    in.noteOnSinceLastStep = noteOnSinceStep;
    in.hostValid = host.valid;
    in.hostPlaying = host.playing;
    in.hostBpm = host.bpm;
    in.hostPpq = host.ppq;
    noteOnSinceStep = false;
    allocator.step(in);
}

void AnatomicalPath::renderPerform(int pos, int end, bool physiology) noexcept
{
    float* left = mixL.data() + pos;
    float* right = mixR.data() + pos;
    const int length = end - pos;
    // The physiology voice is mono: the right mix takes the left, so a block
    // that changes mode fills the right channel consistently.
    if (physiology)
        std::copy(left, left + length, right);
    else
    {
        std::fill(left, left + length, 0.0f);
        std::fill(right, right + length, 0.0f);
    }
    allocator.render(gridPhase, length, spread, left, right);
}
