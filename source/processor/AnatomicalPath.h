#pragma once

#include "ParamCache.h"
#include "VoiceAllocator.h"

#include "control/AnatomicalMidiState.h"
#include "control/CpuGuard.h"
#include "dsp/DecibelSmoother.h"
#include "model/BirdVoice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The physical-model engine as the processor drives it: MIDI state, control
// sub-blocks cut at events, the physiology voice, the sixteen perform voices
// of the allocator, master gain and clipper, CPU guard and transport.
//
// The perform voices' control runs on a fixed grid of 32 samples that spans
// blocks: sub-blocks also end at grid points, and the chains step once at
// each, however densely MIDI cuts the audio between, so vibrato, glides,
// fades and tempo sync keep real time.
class AnatomicalPath
{
public:
    // Host transport as last read, and the tempo clock in quarter notes.
    struct Transport
    {
        double bpm = 120.0;
        double ppq = 0.0;
        bool playing = false;
        bool valid = false;
    };

    static constexpr int kControlBlock = VoiceAllocator::kControlPeriod;

    AnatomicalPath() = default;
    AnatomicalPath(const AnatomicalPath&) = delete;
    AnatomicalPath& operator=(const AnatomicalPath&) = delete;

    // Message thread, while no block is processed. hostRate is the host's
    // value as given (it may be 0 or below); bufferLength is
    // max(8192, host maximum block).
    void prepare(double hostRate, int bufferLength, const ParamCache& params);

    // The physiology voice's decimator latency at the chosen oversampling.
    int latencySamples() const noexcept { return physiologyVoice.latency(); }

    // True once prepare sized the mix buffers.
    bool isReady() const noexcept { return !mixL.empty(); }

    // Audio thread. Writes numSamples of the anatomical output to every
    // channel of out (channel 0 the left mix, the others the right mix; with
    // one channel only the left mix, no mono sum). playHead may be null.
    // MIDI events are applied at the start of the control sub-block they fall
    // in; events at or past the end of the block (or before its start) count
    // as its last (first) sample, so no note-off is ever lost.
    void process(juce::AudioBuffer<float>& out, int numSamples, const juce::MidiBuffer& midi,
                 juce::AudioPlayHead* playHead, const ParamCache& params) noexcept;

    // Audio thread: the switch back to the whistle engine releases every slot
    // with its fade and clears held notes, sustain, pressure and latch. The
    // blocks of the crossfade that follow render the sound as it was, with
    // the controls held at the last frame, so that only the crossfade fades
    // it: released controls would make the physical voice jump louder and
    // lower as the fade starts. Once those blocks are over, the next block (a
    // return to this engine) starts the voice from rest instead of resuming
    // a tail frozen mid-fade, which would click.
    void releaseForSwitch() noexcept;

    // Audio thread, the first block after a switch from the whistle engine:
    // when the crossfade had finished, the voice starts from rest; when the
    // switch came back during it, the voice continues and the notes the
    // switch released end as their note-offs would (breath out, the last
    // tension kept). (Without this call the next block after a finished
    // crossfade restarts the voice, which covers the first case only.)
    void enterFromWhistle() noexcept;

    // Audio thread, bypass: the pedal rises and every held note is released
    // as a note-off would be.
    void allNotesOff() noexcept;

    // The CPU guard's clock (a monotonic reading in nanoseconds, read at
    // the start and the end of every block); tests inject one. Null: the
    // steady clock.
    using Clock = std::int64_t (*)() noexcept;
    void setClockForTesting(Clock newClock) noexcept;

    const fenwip::control::AnatomicalMidiState& midiState() const noexcept { return keyboard; }
    const fenwip::BirdVoice& voice() const noexcept { return physiologyVoice; }
    const fenwip::ControlFrame& lastControlFrame() const noexcept { return lastFrame; }
    const fenwip::control::CpuGuard& cpuGuard() const noexcept { return guard; }
    const Transport& transport() const noexcept { return host; }
    int voiceLimit() const noexcept { return polyphony; }
    const VoiceAllocator& performVoices() const noexcept { return allocator; }
    float stereoSpread() const noexcept { return spread; }


private:
    void readTransport(juce::AudioPlayHead* playHead) noexcept;
    void processSubBlocks(int n, const juce::MidiBuffer& midi, int startSample, int blockLength,
                          const ParamCache& params) noexcept;
    void applyEvent(const juce::MidiMessageMetadata& event, const ParamCache& params) noexcept;
    void renderPhysiology(int pos, int end, fenwip::ControlFrame& frame) noexcept;
    // Perform mode (AnatomicalPerform.cpp).
    void routePerformEvent(const fenwip::control::MidiEffect& effect, const ParamCache& params, bool physiology) noexcept;
    void syncPerformLayout(const ParamCache& params, bool physiology) noexcept;
    void stepPerform(const ParamCache& params) noexcept;
    void renderPerform(int pos, int end, bool physiology) noexcept;
    void outputStage(int pos, int end, float masterDb) noexcept;
    void advanceTempoClock(int length) noexcept;
    void updateCpuGuard(std::int64_t startNanos, int numSamples) noexcept;
    void restartAfterSwitchIfDue(int numSamples, const ParamCache& params) noexcept;
    // From a switch away until the voice restarts or returns: the crossfade
    // renders the voice with its last frame.
    bool holdingControls() const noexcept { return releasedSamples >= 0; }

    fenwip::BirdVoice physiologyVoice;
    fenwip::control::AnatomicalMidiState keyboard;
    fenwip::ControlFrame lastFrame;
    fenwip::dsp::DecibelSmoother master;
    fenwip::control::CpuGuard guard;
    VoiceAllocator allocator;
    Clock clock = nullptr;
    Transport host;
    double sampleRate = 48000.0; // positive: the host's rate or 48000
    int polyphony = 1;
    float spread = 0.3f;
    float outGainDb = 0.0f;
    int crossfadeSamples = 1;  // the dispatch's crossfade: max(1, 10 ms at the host's rate)
    int releasedSamples = -1;  // samples rendered since the switch away; -1 when none
    bool latchedAtSwitch = false; // the keyboard played the voice when the switch came
    int gridPhase = 0;         // samples since the last control step of the perform voices
    bool noteOnSinceStep = false;

    std::vector<float> mixL, mixR;
};
