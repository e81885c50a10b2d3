/*
 * Runs two voice engines behind one host processor, a whistle path and an anatomical path, chosen
 * block by block by the voice-type choice. prepareToPlay sizes both engines and the crossfade
 * scratch, and nothing renders until it has run. processBlock merges incoming MIDI into the
 * keyboard state, clears the buffer and hands off to dispatch. dispatch compares the choice with
 * lastBlockWasWhistle to detect a change of engine. A switch to the whistle fades the anatomical
 * engine out over about 10 ms; a switch away releases the whistle's singers and lets it ring out
 * after the anatomical output.
 */
#include "PluginProcessor.h"

#include "ConstructionSteps.h"
#include "EngineSwitch.h"
#include "ParameterLayout.h"
#include "PluginEditor.h"
#include "Presets.h"
#include "SavedState.h"

#include <BinaryData.h>

namespace
{
constexpr int kMinimumBufferLength = 8192;

// A negative size gives an empty view instead of a huge length after the cast to size_t.
std::string_view resourceText(const char* data, int size)
{
    return { data, (size_t) juce::jmax(0, size) };
}
} // namespace

// cache(parameters) relies on parameters being declared before cache, so the tree exists when the
// cache is built.
OrvaneAudioProcessor::OrvaneAudioProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "PARAMS", createParameterLayout()), cache(parameters)
{
    loadBanks();
    // Created last, once the tree exists, because the manager collects the processor's parameters
    // when it is built.
    createPresetManager();
}

OrvaneAudioProcessor::~OrvaneAudioProcessor() = default;

void OrvaneAudioProcessor::loadBanks()
{
    bank = orvane::construction::loadMergedBank(
        resourceText(BinaryData::hf_22938_bank_json, BinaryData::hf_22938_bank_jsonSize),
        resourceText(BinaryData::hf_22937_bank_json, BinaryData::hf_22937_bank_jsonSize));
}

void OrvaneAudioProcessor::createPresetManager()
{
    presetManager = orvane::construction::createPresetManagerLogged(
        [this] { return std::make_unique<PresetManager>(parameters); });
}

bool OrvaneAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    if (layouts.getMainInputChannelSet() != juce::AudioChannelSet::disabled())
        return false;
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void OrvaneAudioProcessor::prepareToPlay(double sampleRate, int maximumBlockSize)
{
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    // The engines and the scratch get at least 8192 samples, even when the host reports a smaller
    // maximum block size.
    const int bufferLength = juce::jmax(kMinimumBufferLength, maximumBlockSize);

    anatomical.prepare(sampleRate, bufferLength, cache);
    // A negative latency report becomes 0. The same value is reported to the host and is also
    // passed in the whistle setup below.
    const int latency = juce::jmax(0, anatomical.latencySamples());
    setLatencySamples(latency);

    plateFeed.sampleRate.store(rate);

    const auto phraseSeed = cache.integer(fenwip::row::kPerfSeed);
    const auto engineSeed = juce::jmax<std::int64_t>(0, cache.integer(fenwip::row::kEngineSeed));
    WhistlePath::Setup setup;
    setup.rate = rate;
    setup.bufferLength = bufferLength;
    setup.latencySamples = latency;
    // perf.seed is used when it is positive; otherwise engine.seed, floored at 0. Example:
    // perf.seed 0 and engine.seed 42 give 42.
    setup.seed = (std::uint32_t) (phraseSeed > 0 ? phraseSeed : engineSeed);
    setup.bank = &bank;
    setup.feed = &plateFeed;
    whistle.prepare(setup, cache);

    crossfadeLeft.assign((size_t) bufferLength, 0.0f);
    crossfadeRight.assign((size_t) bufferLength, 0.0f);
    // Index 0 is the whistle, as in dispatch. Setting the flag here means the first block after
    // prepare triggers no switch.
    lastBlockWasWhistle = cache.choiceIndex(fenwip::row::kVoiceType, 2) == 0;
    crossfadeRemaining = 0;
    // About 10 ms, with a minimum of 1 sample: 480 samples at 48 kHz.
    crossfadeLength = juce::jmax(1, (int) std::lround(0.01 * sampleRate));
    bypassReleased = false;
    prepared = true;
}

void OrvaneAudioProcessor::releaseResources()
{
    prepared = false;
}

void OrvaneAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = juce::jmax(0, buffer.getNumSamples());
    orvane::mergeKeyboard(keyboardState, midi, numSamples);
    // Cleared first, so the host's incoming data never reaches the output, even when nothing is
    // dispatched.
    buffer.clear();
    // Any processed block re-arms the one-time note release in processBlockBypassed.
    bypassReleased = false;

    if (prepared && numSamples > 0 && anatomical.isReady())
        dispatch(buffer, numSamples, midi);

    midi.clear();
}

void OrvaneAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The framework's bypass would leave held notes sounding after bypass
    // ends: consume the MIDI, release every note once, and stay silent.
    orvane::mergeKeyboard(keyboardState, midi, juce::jmax(0, buffer.getNumSamples()));
    if (prepared && !bypassReleased)
    {
        whistle.allNotesOff();
        anatomical.allNotesOff();
        bypassReleased = true;
    }
    buffer.clear();
    midi.clear();
}

void OrvaneAudioProcessor::dispatch(juce::AudioBuffer<float>& buffer, int numSamples, juce::MidiBuffer& midi)
{
    if (cache.choiceIndex(fenwip::row::kVoiceType, 2) == 0)
    {
        // A change from anatomical to whistle starts the fade and releases the anatomical notes.
        // Those notes then keep rendering as the fading tail.
        if (!lastBlockWasWhistle)
        {
            crossfadeRemaining = crossfadeLength;
            anatomical.releaseForSwitch();
            lastBlockWasWhistle = true;
        }
        whistle.process(buffer, numSamples, midi, false, cache);
        if (crossfadeRemaining > 0)
            crossfadeAnatomicalTail(buffer, numSamples);
        return;
    }

    if (lastBlockWasWhistle)
    {
        // A change from whistle to anatomical releases the singers. They ring out below, fed no
        // new MIDI, for as long as needsRingOut holds.
        whistle.releaseAllSingers();
        anatomical.enterFromWhistle();
        lastBlockWasWhistle = false;
    }
    anatomical.process(buffer, numSamples, midi, getPlayHead(), cache);
    if (whistle.needsRingOut())
        whistle.process(buffer, numSamples, emptyMidi, true, cache);
}

void OrvaneAudioProcessor::crossfadeAnatomicalTail(juce::AudioBuffer<float>& buffer, int numSamples)
{
    const int n = juce::jmin(numSamples, (int) crossfadeLeft.size());
    // mixCrossfade receives the count as it was before this block, as the fade's position.
    // Example: a length of 480 with blocks of 256 passes 480, then 224, and leaves 0.
    const int remaining = crossfadeRemaining;
    crossfadeRemaining = juce::jmax(0, remaining - n);
    // With no channels to mix into, the countdown still advances, so the fade cannot stall.
    if (n <= 0 || buffer.getNumChannels() == 0)
        return;

    float* scratch[] = { crossfadeLeft.data(), crossfadeRight.data() };
    juce::AudioBuffer<float> tail(scratch, 2, n);
    // The tail renders into the two-channel scratch rather than the output, with no MIDI.
    anatomical.process(tail, n, emptyMidi, getPlayHead(), cache);

    orvane::mixCrossfade(buffer, scratch[0], scratch[1], n, remaining, crossfadeLength);
}

const juce::String OrvaneAudioProcessor::getProgramName(int index)
{
    return index == 0 ? juce::String(kDefaultSoundName) : juce::String();
}

juce::AudioProcessorEditor* OrvaneAudioProcessor::createEditor()
{
    return new OrvaneAudioProcessorEditor(*this);
}

void OrvaneAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    // Nothing is written when no state XML could be made.
    if (auto xml = orvane::state::makeStateXml(parameters, presetManager.get()))
        copyXmlToBinary(*xml, destData);
}

void OrvaneAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (auto xml = orvane::state::readStateXml(data, sizeInBytes))
        orvane::state::restoreStateXml(*xml, parameters, presetManager.get());
}

fenwip::model::anatomy::Params OrvaneAudioProcessor::anatomyParams() const
{
    using namespace fenwip::row;
    fenwip::model::anatomy::Params p;
    const auto read = [this](int row, double fallback) {
        const auto* raw = cache.raw(row);
        // An absent row keeps the Params default instead of reading as zero.
        return raw != nullptr ? (double) raw->load(std::memory_order_relaxed) : fallback;
    };
    p.size = read(kAnatSize, p.size);
    p.trachea_mm = read(kAnatTracheaMm, p.trachea_mm);
    p.pouch = read(kAnatPouch, p.pouch);
    p.beak_mm = read(kAnatBeakMm, p.beak_mm);
    p.gape = read(kAnatGape, p.gape);
    p.lips = read(kAnatLips, p.lips);
    p.tuning = read(kAnatTuning, p.tuning);
    p.twin_st = read(kAnatTwinSt, p.twin_st);
    p.buzz = read(kAnatBuzz, p.buzz);
    p.tremor = read(kAnatTremor, p.tremor);
    p.breath = read(kAnatBreath, p.breath);
    return p;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvaneAudioProcessor();
}
