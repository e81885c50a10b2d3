/*
 * Builds perform-mode instances of the bundle, renders phrases through them at 48 kHz, and
 * computes the pitch in cents the tests expect for a held note. performInstance loads the bundle
 * and applies the anatomical engine and perform mode before the caller's assignments. render wraps
 * renderPhrase. foldedTarget repeats the control chain's octave fold into the inverse map's band.
 */
#include "PerformHost.h"

#include "analysis/SongAnalysis.h"
#include "control/InverseMap.h"
#include "control/NoteSeed.h"

namespace orvane::hosttest
{

std::unique_ptr<juce::AudioPluginInstance> performInstance (std::initializer_list<const char*> assignments)
{
    auto instance = loadOrvane (kPerformRate, 512);
    if (instance == nullptr)
        return nullptr;
    juce::String error;
    // Engine and mode are set first, so the caller's assignments are applied after them.
    for (const char* a : { "voice.type=Anatomical (experimental)", "perf.mode=perform" })
        EXPECT_TRUE (host::applyAssignment (*instance, a, error)) << error;
    for (const char* a : assignments)
        EXPECT_TRUE (host::applyAssignment (*instance, a, error)) << error;
    return instance;
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, const host::Phrase& phrase, double seconds,
                                        double bpm)
{
    host::RenderSettings settings;
    settings.sampleRate = kPerformRate;
    settings.bpm = bpm;
    juce::AudioBuffer<float> out;
    juce::String error;
    // The length is truncated to whole samples: 0.75 s gives 36000.
    EXPECT_TRUE (host::renderPhrase (instance, phrase, static_cast<juce::int64> (seconds * kPerformRate), settings, out,
                                     error))
        << error;
    return out;
}

std::vector<float> channel (const juce::AudioBuffer<float>& audio, int c)
{
    // Copies every sample of channel c into a vector.
    return { audio.getReadPointer (c), audio.getReadPointer (c) + audio.getNumSamples() };
}

double foldedTarget (int note)
{
    using namespace fenwip::control;
    const auto seed = noteSeed (2, note, noteSeedBase (true, 0, true, 1));
    // omega falls as the seed's body jitter grows.
    const double omega = 24000.0 / noteJitter (seed).body;
    double nu = 2.0 * songtest::kPi * songtest::hzOfCents (note * 100.0) / omega;
    double cents = note * 100.0;
    // Each halving or doubling of nu is one octave, so cents moves 1200 per step. Notes above the
    // band come down first, then any below it go up.
    for (; nu > InverseMap::kBandHighNu; nu *= 0.5)
        cents -= 1200.0;
    for (; nu < InverseMap::kBandLowNu; nu *= 2.0)
        cents += 1200.0;
    return cents;
}

} // namespace orvane::hosttest
