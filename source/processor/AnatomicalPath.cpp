/*
 * Drives the physical-model engine for one block at a time. process clamps the block, restarts the
 * voice after a switch once the crossfade is due, and reads the transport and settings. It then
 * renders in chunks no longer than the mix buffers, and each chunk is cut into control sub-blocks
 * at MIDI events and at 32-sample grid points. Each sub-block applies events, steps the perform
 * voices on the grid, renders the physiology and perform voices into mixL/mixR, and runs the
 * master gain and clipper. prepare must run first, because it sizes the mix buffers and primes
 * every voice. releaseForSwitch, restartAfterSwitchIfDue and enterFromWhistle share
 * releasedSamples to hold the controls during an engine crossfade.
 */
#include "AnatomicalPath.h"

#include "PerformParamReader.h"
#include "VoiceParamReader.h"

#include "dsp/SoftClip.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
using orvane::anatomical::physiologyMode;
using orvane::anatomical::readControlFrame;
using orvane::anatomical::readSettings;

std::int64_t nowNanos() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An event's position inside the block: late events land on the last
// sample, early ones on the first.
int eventPosition(const juce::MidiMessageMetadata& event, int blockLength) noexcept
{
    // Clamps to [0, blockLength - 1]: with 512 samples, an event stamped 600 plays at 511 and one
    // at -3 plays at 0; blockLength 0 gives 0.
    return juce::jlimit(0, juce::jmax(0, blockLength - 1), event.samplePosition);
}
} // namespace

void AnatomicalPath::prepare(double hostRate, int bufferLength, const ParamCache& params)
{
    // A non-positive host rate falls back to 48000, which keeps the later divisions by sampleRate
    // finite.
    sampleRate = hostRate > 0.0 ? hostRate : 48000.0;
    // Uses the raw host rate: 48000 Hz gives 480 samples, and a rate of 0 or below gives the floor
    // of 1.
    crossfadeSamples = juce::jmax(1, (int) std::lround(0.01 * hostRate));
    releasedSamples = -1;
    const auto processSpec = orvane::anatomical::voiceProcessSpec(hostRate, params);
    physiologyVoice.prepare(processSpec);
    allocator.prepare(processSpec, sampleRate);

    // At least one sample each, so isReady turns true even for a zero buffer length.
    mixL.assign((size_t) juce::jmax(1, bufferLength), 0.0f);
    mixR.assign((size_t) juce::jmax(1, bufferLength), 0.0f);
    keyboard.prepare();
    guard.prepare();

    // Primes with the current frame, so the first sub-block interpolates from the live controls
    // rather than from a default frame.
    lastFrame = readControlFrame(params);
    const auto settings = readSettings(params);
    primeVoice(physiologyVoice, settings, settings.seed, lastFrame);
    allocator.primeVoices(settings, lastFrame);
    // The perform grid restarts, so the first block steps the perform voices at its first sample.
    gridPhase = 0;
    noteOnSinceStep = false;

    master.prepare(sampleRate, params.value(fenwip::row::kOutMasterDb));
}

void AnatomicalPath::releaseForSwitch() noexcept
{
    // The perform voices all fade out now (their layout is off until the
    // engine returns), under the crossfade.
    latchedAtSwitch = keyboard.noteLatched;
    keyboard.releaseForSwitch();
    allocator.setLayout(fenwip::control::PerformLayout::off, keyboard.currentNote, keyboard.currentVelocity, false,
                        false);
    // Zero starts holdingControls and the sample count that restartAfterSwitchIfDue compares with
    // crossfadeSamples.
    releasedSamples = 0;
}

void AnatomicalPath::restartAfterSwitchIfDue(int numSamples, const ParamCache& params) noexcept
{
    if (releasedSamples < 0)
        return;
    // With 480 crossfade samples and 256-sample blocks, the count reaches 256 and then 512, and
    // the third block restarts the voice.
    if (releasedSamples < crossfadeSamples)
    {
        releasedSamples += numSamples; // a crossfade block
        return;
    }
    // The held frame is the sound that faded out: start from what is played now.
    releasedSamples = -1;
    lastFrame = readControlFrame(params);
    physiologyVoice.restart(lastFrame);
}

void AnatomicalPath::enterFromWhistle() noexcept
{
    // Acts only while a crossfade is still counting; outside it, restartAfterSwitchIfDue decides
    // on the next block.
    if (releasedSamples < 0 || releasedSamples >= crossfadeSamples)
        return; // nothing held, or a finished crossfade: the block restarts the voice
    // Handing the voice to the parameters now would jump its controls at
    // full level; the keyboard keeps it, released, as after a note-off.
    keyboard.noteLatched = latchedAtSwitch;
    releasedSamples = -1;
}

void AnatomicalPath::allNotesOff() noexcept
{
    // The pedal goes up too: its rise would be lost with the bypassed MIDI,
    // and what it keeps would sound again when the bypass ends.
    keyboard.allNotesOff();
    allocator.releasePlaying();
}

void AnatomicalPath::setClockForTesting(Clock newClock) noexcept
{
    clock = newClock;
}

void AnatomicalPath::process(juce::AudioBuffer<float>& out, int numSamples, const juce::MidiBuffer& midi,
                             juce::AudioPlayHead* playHead, const ParamCache& params) noexcept
{
    // Timed from before any work, so that the CPU guard measures the whole block.
    const auto start = clock != nullptr ? clock() : nowNanos();
    // Never writes past the output buffer. An empty block, or one before prepare, leaves out
    // untouched.
    numSamples = juce::jmin(numSamples, out.getNumSamples());
    if (numSamples <= 0 || mixL.empty())
        return;
    restartAfterSwitchIfDue(numSamples, params);
    readTransport(playHead);
    spread = juce::jlimit(0.0f, 1.0f, params.value(fenwip::row::kOutStereoSpread));
    physiologyVoice.applySettings(readSettings(params));
    outGainDb = params.value(fenwip::row::kOutGainDb);

    const int channels = out.getNumChannels();
    for (int offset = 0; offset < numSamples;)
    {
        // The mix buffers can be shorter than the host block, so the block renders in pieces of at
        // most mixL.size() samples.
        const int chunk = juce::jmin(numSamples - offset, (int) mixL.size());
        processSubBlocks(chunk, midi, offset, numSamples, params);
        if (channels > 0)
            out.copyFrom(0, offset, mixL.data(), chunk);
        for (int c = 1; c < channels; ++c)
            out.copyFrom(c, offset, mixR.data(), chunk);
        offset += chunk;
    }
    updateCpuGuard(start, numSamples);
}

void AnatomicalPath::readTransport(juce::AudioPlayHead* playHead) noexcept
{
    // Cleared first, so a missing play head or position leaves no stale playing state, and the
    // tempo clock stops advancing.
    host.playing = false;
    host.valid = false;
    if (playHead == nullptr)
        return;
    const auto position = playHead->getPosition();
    if (!position.hasValue())
        return;
    host.valid = true;
    // A host that reports nonsense must not leave NaN in the tempo clock.
    const double bpm = position->getBpm().orFallback(120.0);
    const double ppq = position->getPpqPosition().orFallback(0.0);
    host.bpm = std::isfinite(bpm) ? bpm : 120.0;
    host.ppq = std::isfinite(ppq) ? ppq : 0.0;
    host.playing = position->getIsPlaying();
}

void AnatomicalPath::processSubBlocks(int n, const juce::MidiBuffer& midi, int startSample, int blockLength,
                                      const ParamCache& params) noexcept
{
    auto next = midi.begin();
    const auto last = midi.end();
    // Skips the events that earlier chunks of the same block have already applied. Both sides
    // compare clamped positions, so each event is applied once.
    while (next != last && eventPosition(*next, blockLength) < startSample)
        ++next;

    for (int pos = 0; pos < n;)
    {
        for (; next != last && eventPosition(*next, blockLength) <= startSample + pos; ++next)
            applyEvent(*next, params);

        // Sub-blocks end at the perform voices' grid points too.
        int end = juce::jmin(pos + kControlBlock - gridPhase, n);
        if (next != last)
        {
            const int at = eventPosition(*next, blockLength) - startSample;
            if (at < n)
                end = juce::jmin(end, at);
        }
        // Ensures each pass advances by at least one sample.
        end = juce::jmax(end, pos + 1);

        // While the engine is switched away, the held frame keeps the crossfade tail as it
        // sounded.
        auto frame = holdingControls() ? lastFrame : readControlFrame(params);
        const bool physiology = physiologyMode(params);
        syncPerformLayout(params, physiology);
        // Steps the perform voices once per grid point, however many sub-blocks MIDI cuts between
        // those points.
        if (gridPhase == 0)
            stepPerform(params);
        if (physiology)
            renderPhysiology(pos, end, frame);
        renderPerform(pos, end, physiology);
        outputStage(pos, end, params.value(fenwip::row::kOutMasterDb));
        lastFrame = frame;
        advanceTempoClock(end - pos);
        // Carried across blocks, so the grid runs on in real time through every block boundary.
        gridPhase = (gridPhase + end - pos) % kControlBlock;
        pos = end;
    }
}

void AnatomicalPath::applyEvent(const juce::MidiMessageMetadata& event, const ParamCache& params) noexcept
{
    const auto effect = keyboard.apply(event.data, event.numBytes);
    const bool physiology = physiologyMode(params);
    // The refresh runs before routing, so this event's change reaches the perform layout in the
    // same call.
    if (physiology)
        keyboard.refreshPhysioBeta();
    routePerformEvent(effect, params, physiology);
}

void AnatomicalPath::renderPhysiology(int pos, int end, fenwip::ControlFrame& frame) noexcept
{
    if (!holdingControls())
        keyboard.applyToFrame(frame);
    // Setting from and to alike gives a constant output gain across the sub-block; only the
    // control frame is interpolated.
    physiologyVoice.outGainDbFrom = physiologyVoice.outGainDbTo = outGainDb;
    physiologyVoice.frameFrom = lastFrame;
    physiologyVoice.frameTo = frame;
    // Writes only the left mix; renderPerform copies it to the right.
    physiologyVoice.render(end - pos, mixL.data() + pos);
}

void AnatomicalPath::outputStage(int pos, int end, float masterDb) noexcept
{
    using fenwip::dsp::softClip;
    master.setTargetDb(masterDb);
    float* left = mixL.data();
    float* right = mixR.data();
    for (int i = pos; i < end; ++i)
    {
        // One smoothed gain per sample is shared by both channels before each channel is
        // soft-clipped.
        const float gain = master.nextGain();
        left[i] = softClip(left[i] * gain);
        right[i] = softClip(right[i] * gain);
    }
}

void AnatomicalPath::advanceTempoClock(int length) noexcept
{
    if (host.valid && host.playing && host.bpm > 0.0)
        host.ppq += host.bpm * ((double) length / sampleRate) / 60.0;
}

void AnatomicalPath::updateCpuGuard(std::int64_t startNanos, int numSamples) noexcept
{
    // 512 samples at 48000 Hz give a duration of about 10.7 ms, and the elapsed wall time is
    // measured against it.
    const double duration = (double) numSamples / sampleRate;
    const auto end = clock != nullptr ? clock() : nowNanos();
    const double elapsed = (double) (end - startNanos) * 1.0e-9;
    // When the guard reports an overload, one playing voice is shed per block.
    if (guard.update(elapsed, duration, allocator.playingCount()))
        allocator.shedOldestPlaying();
}
