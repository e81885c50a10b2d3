// The song's syllables as a host hears them when the song leads (perf.leash
// 1): a key held for 10 s, the bundle played at 48 kHz, and every syllable's
// tail followed from the audio alone (the analysis's definitions:
// analysis/SyllableTails.h). A tail that slides away from the syllable's
// pitch while it is still heard is a chirp on every syllable.
#include "HostFixture.h"

#include "analysis/SyllableTails.h"

#include <string>
#include <vector>

namespace orvane::hosttest
{
namespace
{
constexpr double kRate = 48000.0;
constexpr double kSeconds = 10.0;

struct TailCase
{
    const char* name;
    int note;
    const char* motion;
    // At most one tail in this many moves more than 100 cents while within
    // 20 dB of its syllable.
    int oneIn;
};

class SyllableTails : public ::testing::TestWithParam<TailCase> {};

void PrintTo (const TailCase& c, std::ostream* os) { *os << c.name; }

TEST_P (SyllableTails, KeepTheSyllablesPitchWhileTheyDieAway)
{
    const auto& c = GetParam();
    auto instance = loadOrvane (kRate, 512);
    ASSERT_NE (instance, nullptr);
    juce::String error;
    const juce::String motion = juce::String ("perf.motion=") + c.motion;
    for (const juce::String& a : { juce::String ("voice.type=Anatomical (experimental)"), juce::String ("perf.mode=perform"),
                                   juce::String ("perf.leash=1"), motion })
        ASSERT_TRUE (host::applyAssignment (*instance, a, error)) << error;

    // The key is still held at the end: no release in the audio.
    host::RenderSettings settings;
    settings.sampleRate = kRate;
    juce::AudioBuffer<float> out;
    ASSERT_TRUE (host::renderPhrase (*instance, host::makeHeldNote (c.note, 0.0, kSeconds + 0.1),
                                     (juce::int64) (kSeconds * kRate), settings, out, error))
        << error;
    std::vector<float> heard ((size_t) out.getNumSamples());
    for (int i = 0; i < out.getNumSamples(); ++i)
        heard[(size_t) i] = out.getSample (0, i) + out.getSample (1, i);

    const auto tails = songtest::syllableTails (heard, kRate);
    ASSERT_GE (tails.size(), 40u) << "syllables heard in 10 s";
    std::vector<const songtest::SyllableEnd*> moved;
    for (const auto& t : tails)
        if (t.largestMove > 100.0)
            moved.push_back (&t);
    EXPECT_LE (moved.size() * (size_t) c.oneIn, tails.size())
        << moved.size() << " of " << tails.size() << " tails move more than 100 cents";
    if (HasFailure())
    {
        for (const auto* t : moved)
            ADD_FAILURE() << "the tail at " << (double) t->end / kRate << " s moves " << t->largestMove << " cents from "
                          << t->endCents;
        ADD_FAILURE() << writeEvidence (juce::String ("syllable_tails_") + c.name, out, kRate);
    }
}

INSTANTIATE_TEST_SUITE_P (LeashOne, SyllableTails,
                          ::testing::Values (TailCase { "Key84Motion1", 84, "1", 10 },
                                             TailCase { "Key84Motion03", 84, "0.3", 10 },
                                             TailCase { "Key100Motion1", 100, "1", 10 },
                                             TailCase { "Key100Motion03", 100, "0.3", 10 }),
                          [] (const auto& p) { return std::string (p.param.name); });
} // namespace
} // namespace orvane::hosttest
