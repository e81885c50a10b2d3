/*
 * Runs a hosted plug-in offline the way an audio engine would. RenderSession sets the output
 * layout and prepares the instance. play then cuts the requested length into blocks sized by
 * BlockSizes, puts each phrase event into the block it falls in, and moves SteadyTransport to each
 * block's start before processing. Successive play calls append to one buffer and keep one running
 * sample position. measure summarises the finished audio.
 */
#include "Renderer.h"

#include <cmath>

namespace orvane::host
{

BlockSizes::BlockSizes (int largestIn, bool varyIn, juce::uint32 seed)
    : largest (juce::jmax (1, largestIn)), vary (varyIn), random (static_cast<juce::int64> (seed))
{
}

int BlockSizes::next (juce::int64 remaining)
{
    // With varying off, every block is the largest size, trimmed only by what is left: largest 512
    // with 100 samples remaining gives 100.
    int size = largest;

    if (vary)
    {
        // Mostly arbitrary sizes, with the edges a host may produce mixed in.
        switch (random.nextInt (10))
        {
            // The draw of 0 to 9 gives one chance in ten each of an empty block, a single sample
            // and a full block; otherwise the size is 1 to largest, since nextInt (largest) yields
            // 0 to largest - 1. The seed makes the sequence repeat from run to run.
            case 0:  size = 0; break;
            case 1:  size = 1; break;
            case 2:  size = largest; break;
            default: size = 1 + random.nextInt (largest); break;
        }
    }

    return static_cast<int> (juce::jmin (static_cast<juce::int64> (size), remaining));
}

juce::Optional<juce::AudioPlayHead::PositionInfo> SteadyTransport::getPosition() const
{
    PositionInfo info;
    const double seconds = static_cast<double> (position) / rate;
    info.setBpm (tempo);
    info.setTimeSignature (TimeSignature {});
    info.setTimeInSamples (position);
    info.setTimeInSeconds (seconds);
    // The default signature is 4/4, so a bar lasts 240 / tempo seconds. At 120 bpm and 48 kHz,
    // sample 96000 is 2 s, ppq 4.0, and the last bar started at 4 * floor (1) = 4.0.
    info.setPpqPosition (seconds * tempo / 60.0);
    info.setPpqPositionOfLastBarStart (4.0 * std::floor (seconds * tempo / 240.0));
    info.setIsPlaying (true);
    return info;
}

RenderSession::RenderSession (juce::AudioPluginInstance& instanceIn, const RenderSettings& settingsIn)
    : instance (instanceIn),
      settings (settingsIn),
      transport (settingsIn.bpm, settingsIn.sampleRate),
      sizes (settingsIn.blockSize, settingsIn.varyBlockSizes, settingsIn.blockSizeSeed)
{
}

RenderSession::~RenderSession()
{
    // The play head is cleared only when prepare could have set it, so the instance keeps no
    // pointer to this session's transport once the session is gone.
    release();
    if (settings.bpm > 0.0)
        instance.setPlayHead (nullptr);
}

bool RenderSession::prepare (juce::String& error)
{
    if (settings.numChannels != 1 && settings.numChannels != 2)
    {
        error = "the host renders mono or stereo, not " + juce::String (settings.numChannels) + " channels";
        return false;
    }

    auto layout = instance.getBusesLayout();

    if (layout.outputBuses.isEmpty())
    {
        error = "the plug-in has no output bus";
        return false;
    }

    // Only the first output bus is changed; other buses keep the layout the plug-in reported.
    layout.getChannelSet (false, 0) = settings.numChannels == 1 ? juce::AudioChannelSet::mono()
                                                                : juce::AudioChannelSet::stereo();

    if (! instance.setBusesLayout (layout))
    {
        error = "the plug-in refused a " + juce::String (settings.numChannels == 1 ? "mono" : "stereo")
              + " output";
        return false;
    }

    if (settings.bpm > 0.0)
        instance.setPlayHead (&transport);
    instance.setNonRealtime (true);
    instance.prepareToPlay (settings.sampleRate, settings.blockSize);
    // Scratch holds a full block for every output channel, with at least one channel and one
    // sample, so each block below is a view over it rather than a new allocation.
    scratch.setSize (juce::jmax (1, instance.getTotalNumOutputChannels()), juce::jmax (1, settings.blockSize));
    midi.ensureSize (4096);
    prepared = true;
    return true;
}

void RenderSession::play (const Phrase& phrase, juce::int64 numSamples, juce::AudioBuffer<float>& out)
{
    jassert (prepared);
    const int channels = scratch.getNumChannels();
    const int startInOut = out.getNumSamples();
    // Existing samples are kept and the new tail is cleared, so a second call lands right after
    // the first.
    out.setSize (channels, startInOut + static_cast<int> (numSamples), true, true, false);

    const auto& events = phrase.events;
    int nextEvent = 0;
    juce::int64 done = 0;

    while (done < numSamples)
    {
        const int n = sizes.next (numSamples - done);
        midi.clear();

        while (nextEvent < events.getNumEvents())
        {
            const auto& message = events.getEventPointer (nextEvent)->message;
            // Timestamps are seconds from the start of this call: 0.5 s at 48000 Hz is sample
            // 24000.
            const auto at = static_cast<juce::int64> (std::llround (message.getTimeStamp() * settings.sampleRate));

            // An empty block takes no events; they wait for the next real one.
            if (at >= done + n || n == 0)
                break;

            // An event whose sample already lies behind the block start, such as one held back by
            // an empty block, goes at offset 0.
            midi.addEvent (message, static_cast<int> (juce::jmax (static_cast<juce::int64> (0), at - done)));
            ++nextEvent;
        }

        transport.setSamplePosition (position + done);
        juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), channels, n);
        block.clear();
        if (bypassed)
            instance.processBlockBypassed (block, midi);
        else
            instance.processBlock (block, midi);

        for (int c = 0; c < channels; ++c)
            out.copyFrom (c, startInOut + static_cast<int> (done), block, c, 0, n);

        done += n;
        ++blocks;
    }

    position += numSamples;
}

void RenderSession::release()
{
    if (prepared)
        instance.releaseResources();

    prepared = false;
}

bool renderPhrase (juce::AudioPluginInstance& instance, const Phrase& phrase, juce::int64 numSamples,
                   const RenderSettings& settings, juce::AudioBuffer<float>& out, juce::String& error)
{
    RenderSession session (instance, settings);

    if (! session.prepare (error))
        return false;

    out.setSize (instance.getTotalNumOutputChannels(), 0);
    session.play (phrase, numSamples, out);
    session.release();
    return true;
}

AudioStats measure (const juce::AudioBuffer<float>& audio, int start, int length)
{
    AudioStats stats;
    // A negative length means to the end; a start below zero reads from 0.
    const int end = length < 0 ? audio.getNumSamples() : juce::jmin (audio.getNumSamples(), start + length);
    double sumOfSquares = 0.0;
    juce::int64 finite = 0;

    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const float* samples = audio.getReadPointer (c);

        for (int i = juce::jmax (0, start); i < end; ++i)
        {
            const float x = samples[i];

            if (! std::isfinite (x))
            {
                ++stats.nonFinite;
                continue;
            }

            const float magnitude = std::abs (x);
            stats.peak = juce::jmax (stats.peak, magnitude);
            stats.beyondOne += magnitude > 1.0f ? 1 : 0;
            sumOfSquares += static_cast<double> (x) * x;
            ++finite;
        }
    }

    // RMS pools every channel: two channels of 100 samples with one NaN divide by 199. With no
    // finite sample it is 0.
    stats.rms = finite > 0 ? std::sqrt (sumOfSquares / static_cast<double> (finite)) : 0.0;
    return stats;
}

} // namespace orvane::host
