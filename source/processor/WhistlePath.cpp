/*
 * Drives the whistle engine. prepare sizes the work buffers and readies the syllable engine and
 * the output stage. process cuts each host block into chunks no longer than those buffers and
 * decodes each chunk's MIDI into play events. The syllable engine then renders the chunk into the
 * work buffers, and the output stage writes it to the host channels. Settings are read again from
 * the parameter cache at the top of every block, and the anatomy model is set again only when one
 * of its values changed.
 */
#include "WhistlePath.h"

#include "control/MidiDecode.h"

#include <climits>
#include <cmath>

namespace
{
using fenwip::control::PlayEvent;
namespace row = fenwip::row;

// These are cache rows in the order of the anatomy field indices; updateAnatomy reads field k from
// kAnatomyRows[k].
constexpr int kAnatomyRows[fenwip::model::anatomy::kParamCount] = {
    row::kAnatSize, row::kAnatTracheaMm, row::kAnatPouch, row::kAnatBeakMm, row::kAnatGape, row::kAnatLips,
    row::kAnatTuning, row::kAnatTwinSt, row::kAnatBuzz, row::kAnatTremor, row::kAnatBreath,
};
} // namespace

WhistlePath::WhistlePath()
{
    // The model is set once from lastAnatomy's initial values, so it holds a full parameter set
    // before any change is seen.
    anatomy.set(lastAnatomy);
}

void WhistlePath::prepare(const Setup& setup, const ParamCache& params)
{
    const double rate = setup.rate > 0.0 ? setup.rate : 48000.0;
    // The plate callback is passed only together with a feed; a null feed passes no callback.
    syllableEngine.prepare(rate, setup.bank, setup.feed != nullptr ? &PlateFeed::callback : nullptr, setup.feed,
                           setup.seed);
    // A negative length gives empty buffers, and process then renders nothing.
    const auto length = (size_t) juce::jmax(0, setup.bufferLength);
    workLeft.assign(length, 0.0f);
    workRight.assign(length, 0.0f);
    output.prepare(rate, setup.latencySamples, params.value(row::kOutMasterDb));
    // Settings are read here so calls made before the first block already see them.
    readSettings(params);
    prepared = true;
}

void WhistlePath::updateAnatomy(const ParamCache& params) noexcept
{
    fenwip::model::anatomy::Params now;
    bool changed = false;
    for (int k = 0; k < fenwip::model::anatomy::kParamCount; ++k)
    {
        const double v = (double) params.value(kAnatomyRows[k]);
        fenwip::model::anatomy::field(now, k) = v;
        changed |= !(v == fenwip::model::anatomy::field(lastAnatomy, k)); // NaN counts as a change
    }
    // An unchanged set skips the model update; birdSets counts each time the model is set.
    if (!changed)
        return;
    lastAnatomy = now;
    anatomy.set(now);
    ++birdSets;
}

void WhistlePath::readSettings(const ParamCache& params) noexcept
{
    settings.noteRule = params.choiceIndex(row::kPerfNoteRule, 4);
    // Mapping index 1 means following the keyboard; any other index gives 0.
    settings.followKeyboard = params.choiceIndex(row::kPerfMapping, 2) == 1 ? 1 : 0;
    settings.sizeSemitones = params.value(row::kPerfSizeSt);
    settings.firstOnNote = params.isOn(row::kPerfFirstOnNote);
    settings.snap = params.value(row::kPerfSnap);
    settings.order = params.choiceIndex(row::kPerfOrder, 3);
    settings.pauseSeconds = params.value(row::kPerfPauseS);
    settings.polyphony = (int) params.integer(row::kPerfPolyphony);
    settings.stereoSpread = params.value(row::kOutStereoSpread);
    settings.finalMinSeconds = 0.6;
    settings.naturalVariation = params.value(row::kPerfNaturalVariation);
    settings.stretchMin = 0.8;
    settings.stretchMax[0] = 1.6;
    settings.stretchMax[1] = 2.0;
    settings.rateMin = 0.6;
    settings.rateMax = 1.6;
    settings.harmonics = params.isOn(row::kVoiceHarmonics);
    settings.room = params.isOn(row::kOutRoom);
    // The anatomy is bypassed only when its switch row exists and is off; without the row the
    // model stays in use.
    const bool anatomyOff = params.raw(row::kAnatOn) != nullptr && !params.isOn(row::kAnatOn);
    settings.bird = anatomyOff ? nullptr : &anatomy;
}

// Decodes the messages of one chunk into events. When the event list fills
// up while later messages of the chunk remain, the chunk is shortened to end
// at the next message, which then opens the next chunk: nothing is dropped.
int WhistlePath::collectEvents(juce::MidiBufferIterator& it, const juce::MidiBufferIterator& end, int chunkStart,
                               int& chunkLength, bool lastChunk) noexcept
{
    // The last chunk takes every remaining message, even one at or past the block's end; any other
    // chunk stops at its own end.
    const long long limit = lastChunk ? LLONG_MAX : (long long) chunkStart + chunkLength;
    int count = 0;
    for (; it != end && count < kMaxChunkEvents; ++it)
    {
        const auto message = *it;
        // The first message at or past the limit is left in place to open the next chunk.
        if ((long long) message.samplePosition >= limit)
            return count;
        PlayEvent event;
        if (!fenwip::control::decodeMidi(message.data, message.numBytes, event))
            continue;
        // Offsets count from the chunk's start, and a position before the start counts as 0.
        event.sampleOffset = juce::jmax(0, message.samplePosition - chunkStart);
        events[(size_t) count++] = event;
    }
    // When the list filled while this chunk still has messages, the chunk ends at the next one:
    // start 0, length 512 and a message at 100 give length 100. The minimum of 1 keeps the loop
    // advancing even when that message sits at the chunk start.
    if (it != end && (long long) (*it).samplePosition < limit)
        chunkLength = juce::jlimit(1, chunkLength, (*it).samplePosition - chunkStart);
    return count;
}

void WhistlePath::process(juce::AudioBuffer<float>& out, int numSamples, const juce::MidiBuffer& midi,
                          bool addToOutput, const ParamCache& params) noexcept
{
    const int channels = out.getNumChannels();
    const int chunkLimit = (int) workLeft.size();
    if (!prepared || chunkLimit < 1 || numSamples < 1 || channels < 1)
    {
        // Nothing to render with: the loop below could never advance.
        if (!addToOutput && numSamples > 0)
            out.clear(0, numSamples);
        return;
    }

    updateAnatomy(params);
    readSettings(params);
    output.setTargetDb(params.value(row::kOutMasterDb));

    float* const* channelData = out.getArrayOfWritePointers();
    auto it = midi.cbegin();
    const auto end = midi.cend();
    for (int c = 0; c < numSamples;)
    {
        // A chunk is at most chunkLimit samples long and is the last one once it reaches
        // numSamples.
        int m = juce::jmin(numSamples - c, chunkLimit);
        const int count = collectEvents(it, end, c, m, c + m >= numSamples);
        syllableEngine.process(events.data(), count, m, settings, workLeft.data(), workRight.data());
        // Only the first two host channels receive the chunk, written from sample c.
        output.render(workLeft.data(), workRight.data(), m, channelData, juce::jmin(channels, 2), c, addToOutput);
        // c advances by m, which collectEvents may have shortened.
        c += m;
    }
}

void WhistlePath::releaseAllSingers() noexcept
{
    syllableEngine.playingMode().releaseAll();
}

void WhistlePath::allNotesOff() noexcept
{
    if (!prepared)
        return;
    PlayEvent event;
    event.type = PlayEvent::AllNotesOff;
    fenwip::control::SyllableRequest none[1];
    // A lone AllNotesOff event goes straight to the playing mode, with a request array of capacity
    // 0.
    syllableEngine.playingMode().process(&event, 1, 0, settings, none, 0);
}

bool WhistlePath::needsRingOut() const noexcept
{
    // A ring-out is needed while the engine asks for one or the output stage still holds sound,
    // and never before prepare.
    return prepared && (syllableEngine.needsRingOut() || output.holdsSound());
}
