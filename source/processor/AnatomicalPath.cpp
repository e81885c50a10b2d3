#include "AnatomicalPath.h"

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
    return juce::jlimit(0, juce::jmax(0, blockLength - 1), event.samplePosition);
}
} // namespace

void AnatomicalPath::prepare(double hostRate, int bufferLength, const ParamCache& params)
{
    sampleRate = hostRate > 0.0 ? hostRate : 48000.0;
    crossfadeSamples = juce::jmax(1, (int) std::lround(0.01 * hostRate));
    releasedSamples = -1;
    physiologyVoice.prepare(orvane::anatomical::voiceProcessSpec(hostRate, params));

    mixL.assign((size_t) juce::jmax(1, bufferLength), 0.0f);
    mixR.assign((size_t) juce::jmax(1, bufferLength), 0.0f);
    keyboard.prepare();
    guard.prepare();

    lastFrame = readControlFrame(params);
    const auto settings = readSettings(params);
    physiologyVoice.applySettings(settings);
    physiologyVoice.reset(settings.seed);
    physiologyVoice.jumpOutputGain((float) settings.outputGainDb);
    physiologyVoice.outGainDbFrom = physiologyVoice.outGainDbTo = (float) settings.outputGainDb;
    physiologyVoice.primeLabial(lastFrame);

    master.prepare(sampleRate, params.value(fenwip::row::kOutMasterDb));
}

void AnatomicalPath::releaseForSwitch() noexcept
{
    // Perform mode releases every held slot here, as its note-off would, once
    // it exists.
    latchedAtSwitch = keyboard.noteLatched;
    keyboard.releaseForSwitch();
    releasedSamples = 0;
}

void AnatomicalPath::restartAfterSwitchIfDue(int numSamples, const ParamCache& params) noexcept
{
    if (releasedSamples < 0)
        return;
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
    if (releasedSamples < 0 || releasedSamples >= crossfadeSamples)
        return; // nothing held, or a finished crossfade: the block restarts the voice
    // Handing the voice to the parameters now would jump its controls at
    // full level; the keyboard keeps it, released, as after a note-off.
    keyboard.noteLatched = latchedAtSwitch;
    releasedSamples = -1;
}

void AnatomicalPath::allNotesOff() noexcept
{
    keyboard.releaseHeldNotes();
}

void AnatomicalPath::process(juce::AudioBuffer<float>& out, int numSamples, const juce::MidiBuffer& midi,
                             juce::AudioPlayHead* playHead, const ParamCache& params) noexcept
{
    const auto start = nowNanos();
    numSamples = juce::jmin(numSamples, out.getNumSamples());
    if (numSamples <= 0 || mixL.empty())
        return;
    restartAfterSwitchIfDue(numSamples, params);
    readTransport(playHead);
    polyphony = params.raw(fenwip::row::kPerfPolyphony) != nullptr
                    ? (int) juce::jlimit<std::int64_t>(1, 16, params.integer(fenwip::row::kPerfPolyphony))
                    : 1;
    spread = juce::jlimit(0.0f, 1.0f, params.value(fenwip::row::kOutStereoSpread));
    physiologyVoice.applySettings(readSettings(params));
    outGainDb = params.value(fenwip::row::kOutGainDb);

    const int channels = out.getNumChannels();
    for (int offset = 0; offset < numSamples;)
    {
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
    while (next != last && eventPosition(*next, blockLength) < startSample)
        ++next;

    for (int pos = 0; pos < n;)
    {
        for (; next != last && eventPosition(*next, blockLength) <= startSample + pos; ++next)
            applyEvent(*next, params);

        int end = juce::jmin(pos + kControlBlock, n);
        if (next != last)
        {
            const int at = eventPosition(*next, blockLength) - startSample;
            if (at < n)
                end = juce::jmin(end, at);
        }
        end = juce::jmax(end, pos + 1);

        auto frame = holdingControls() ? lastFrame : readControlFrame(params);
        const bool physiology = physiologyMode(params);
        if (physiology)
            renderPhysiology(pos, end, frame);
        else
            renderPerform(pos, end);
        outputStage(pos, end, physiology, params.value(fenwip::row::kOutMasterDb));
        lastFrame = frame;
        advanceTempoClock(end - pos);
        pos = end;
    }
}

void AnatomicalPath::applyEvent(const juce::MidiMessageMetadata& event, const ParamCache& params) noexcept
{
    keyboard.apply(event.data, event.numBytes);
    if (physiologyMode(params))
        keyboard.refreshPhysioBeta();
    // Perform mode hands note-ons and note-offs to the voice allocator here
    // once it exists; all notes off is a note-off of every held slot.
}

void AnatomicalPath::renderPhysiology(int pos, int end, fenwip::ControlFrame& frame) noexcept
{
    if (!holdingControls())
        keyboard.applyToFrame(frame);
    physiologyVoice.outGainDbFrom = physiologyVoice.outGainDbTo = outGainDb;
    physiologyVoice.frameFrom = lastFrame;
    physiologyVoice.frameTo = frame;
    physiologyVoice.render(end - pos, mixL.data() + pos);
}

void AnatomicalPath::renderPerform(int pos, int end) noexcept
{
    // The perform voices are not built yet: perform mode is silent.
    std::fill(mixL.begin() + pos, mixL.begin() + end, 0.0f);
    std::fill(mixR.begin() + pos, mixR.begin() + end, 0.0f);
}

void AnatomicalPath::outputStage(int pos, int end, bool physiology, float masterDb) noexcept
{
    using fenwip::dsp::softClip;
    master.setTargetDb(masterDb);
    float* left = mixL.data();
    float* right = mixR.data();
    for (int i = pos; i < end; ++i)
    {
        const float gain = master.nextGain();
        left[i] = softClip(left[i] * gain);
        // The physiology voice is mono: the right mix takes the left, so a
        // block that changes mode fills the right channel consistently.
        right[i] = physiology ? left[i] : softClip(right[i] * gain);
    }
}

void AnatomicalPath::advanceTempoClock(int length) noexcept
{
    if (host.valid && host.playing && host.bpm > 0.0)
        host.ppq += host.bpm * ((double) length / sampleRate) / 60.0;
}

void AnatomicalPath::updateCpuGuard(std::int64_t startNanos, int numSamples) noexcept
{
    const double duration = (double) numSamples / sampleRate;
    const double elapsed = elapsedOverride >= 0.0 ? elapsedOverride : (double) (nowNanos() - startNanos) * 1.0e-9;
    // No perform voices sound yet, so none are active and held.
    guard.update(elapsed, duration, 0);
}
