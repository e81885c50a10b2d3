// Changing voice.type while a key is held: the engine being left fades out
// under the switch's crossfade or rings out on its own, and nothing after the
// switch is louder than the singing it interrupts (no blip as the fade
// starts, no jump when the switch comes straight back).
#include "HostFixture.h"

#include <cmath>
#include <ostream>

namespace orvane::hosttest
{
namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 128;
constexpr int kSwitchAt = 38400;    // 0.8 s into a key held throughout
constexpr int kSteadyLength = 24000; // the 500 ms of singing before the switch
constexpr int kWatchLength = 2400;   // the 50 ms after it
constexpr int kWindow = 240;         // 5 ms
constexpr int kHop = 48;             // 1 ms

enum class Engine { whistle, physiology, perform };

struct SwitchCase
{
    const char* what;
    Engine from, to;
    int backAfterBlocks = 0; // a second switch back this many blocks (2.7 ms each) later; 0: none
};

void PrintTo (const SwitchCase& c, std::ostream* os) { *os << c.what; }

void choose (juce::AudioProcessor& instance, Engine e)
{
    setNormalised (instance, "voice.type", e == Engine::whistle ? 0.0f : 1.0f);

    if (e != Engine::whistle)
        setNormalised (instance, "perf.mode", e == Engine::physiology ? 1.0f : 0.0f);
}

// The key held from the start; with `switching`, the case's switches at
// kSwitchAt, else the first engine throughout.
juce::AudioBuffer<float> render (const SwitchCase& c, bool switching)
{
    juce::AudioBuffer<float> out;
    auto instance = loadOrvane (kRate, kBlock);

    if (instance == nullptr)
        return out;

    setNormalised (*instance, "resp.pressure", 0.0f); // only the key blows
    choose (*instance, c.from);

    host::RenderSettings settings;
    settings.sampleRate = kRate;
    settings.blockSize = kBlock;
    host::RenderSession session (*instance, settings);
    juce::String error;
    EXPECT_TRUE (session.prepare (error)) << error;

    session.play (host::makeHeldNote (72, 0.0, 10.0, 0.9f), kSwitchAt, out);

    if (switching)
    {
        choose (*instance, c.to);

        if (c.backAfterBlocks > 0)
        {
            session.play ({}, c.backAfterBlocks * kBlock, out);
            choose (*instance, c.from);
        }
    }

    const int length = kSwitchAt + kWatchLength + 4800;
    session.play ({}, length - out.getNumSamples(), out);
    session.release();
    return out;
}

// Loudest 5 ms window (RMS over both channels) starting in [start, end].
double loudestWindow (const juce::AudioBuffer<float>& audio, int start, int end)
{
    double loudest = 0.0;

    for (int at = start; at <= end && at + kWindow <= audio.getNumSamples(); at += kHop)
        loudest = juce::jmax (loudest, host::measure (audio, at, kWindow).rms);

    return loudest;
}

float largestStep (const juce::AudioBuffer<float>& audio, int start, int end)
{
    float step = 0.0f;

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = juce::jmax (1, start); i < juce::jmin (end, audio.getNumSamples()); ++i)
            step = juce::jmax (step, std::abs (audio.getSample (ch, i) - audio.getSample (ch, i - 1)));

    return step;
}

class EngineSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P (EngineSwitch, NothingLouderThanTheSingingItInterrupts)
{
    const auto& c = GetParam();
    const auto switched = render (c, true);
    const auto unswitched = render (c, false);
    ASSERT_GT (switched.getNumSamples(), kSwitchAt + kWatchLength);
    ASSERT_GT (unswitched.getNumSamples(), kSwitchAt + kWatchLength);
    EXPECT_EQ (host::measure (switched).nonFinite, 0);

    const int watchEnd = kSwitchAt + kWatchLength;
    const int steadyStart = kSwitchAt - kSteadyLength;

    if (loudestWindow (switched, steadyStart, kSwitchAt - kWindow) == 0.0)
        FAIL() << "nothing sings before the switch: " << writeEvidence (juce::String ("switch_") + c.what, switched, kRate);

    // The singing before the switch, and what the engine would have sung on
    // without it (a whistle syllable may swell after the switch on its own).
    const double singing = juce::jmax (loudestWindow (switched, steadyStart, kSwitchAt - kWindow),
                                       loudestWindow (unswitched, steadyStart, watchEnd - kWindow));
    const double after = loudestWindow (switched, kSwitchAt, watchEnd - kWindow);
    EXPECT_LE (after, singing) << juce::String (juce::Decibels::gainToDecibels (after / singing), 1)
                               << " dB louder after the switch: "
                               << writeEvidence (juce::String ("switch_") + c.what, switched, kRate);

    const float ownStep = juce::jmax (largestStep (switched, steadyStart, kSwitchAt),
                                      largestStep (unswitched, steadyStart, watchEnd));
    EXPECT_LE (largestStep (switched, kSwitchAt, watchEnd), 1.25f * ownStep)
        << "a jump after the switch: " << writeEvidence (juce::String ("switch_") + c.what, switched, kRate);
}

INSTANTIATE_TEST_SUITE_P (Directions, EngineSwitch, ::testing::Values (
    SwitchCase { "PhysiologyToWhistle",                     Engine::physiology, Engine::whistle },
    SwitchCase { "PerformToWhistle",                        Engine::perform,    Engine::whistle },
    SwitchCase { "WhistleToPhysiology",                     Engine::whistle,    Engine::physiology },
    SwitchCase { "WhistleToPerform",                        Engine::whistle,    Engine::perform },
    SwitchCase { "PhysiologyToWhistleAndBackDuringTheFade", Engine::physiology, Engine::whistle, 1 },
    SwitchCase { "PhysiologyToWhistleAndBackAfterTheFade",  Engine::physiology, Engine::whistle, 8 },
    SwitchCase { "PerformToWhistleAndBackDuringTheFade",    Engine::perform,    Engine::whistle, 1 },
    SwitchCase { "PerformToWhistleAndBackAfterTheFade",     Engine::perform,    Engine::whistle, 8 }),
    [] (const auto& p) { return std::string (p.param.what); });

} // namespace
} // namespace orvane::hosttest
