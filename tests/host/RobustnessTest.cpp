// Faults a host can provoke: non-finite values in a restored state, and
// notes released while the host bypasses the plug-in.
#include "HostFixture.h"

#include <cmath>
#include <ostream>

namespace orvane::hosttest
{
namespace
{

constexpr double kRate = 48000.0;
constexpr int kOwnParameters = 79;
constexpr int kMasterIndex = 24; // out.master_db

juce::int64 samples (double seconds) { return static_cast<juce::int64> (seconds * kRate); }

host::Phrase noMidi() { return {}; }

// Phrase of two keys, so whichever engine plays has something to sing.
host::Phrase twoKeys()
{
    auto phrase = host::makeHeldNote (72, 0.0, 0.6);
    phrase.events.addSequence (host::makeHeldNote (79, 0.3, 0.5).events, 0.0);
    phrase.events.sort();
    phrase.events.updateMatchedPairs();
    return phrase;
}

void usePhysiology (juce::AudioProcessor& instance)
{
    setNormalised (instance, "voice.type", 1.0f);
    setNormalised (instance, "perf.mode", 1.0f);
    setNormalised (instance, "resp.pressure", 0.8f);
}

struct NonFiniteCase
{
    const char* what;
    const char* value;       // written in place of the saved value
    bool everyParameter;     // else only out.master_db
    bool physiology;         // else the default (whistle) engine
    bool whilePlaying;       // else restored before preparation
    bool soundsLikeDefault;  // NaN reads as the default; an infinity may be clamped to the range's end
};

void PrintTo (const NonFiniteCase& c, std::ostream* os) { *os << c.what; }

class NonFiniteState : public ::testing::TestWithParam<NonFiniteCase> {};

// The instance that gets the non-finite state must sound like a twin that
// got the same state with its values intact: non-finite values read as
// defaults, nothing sticks in a smoother.
TEST_P (NonFiniteState, ReadsAsDefaultAndNeitherSilencesNorPoisonsOutput)
{
    const auto& c = GetParam();
    auto reference = loadOrvane (kRate, 512);
    auto poisoned = loadOrvane (kRate, 512);
    ASSERT_TRUE (reference != nullptr && poisoned != nullptr);

    if (c.physiology)
    {
        usePhysiology (*reference);
        usePhysiology (*poisoned);
    }

    auto cleanXml = host::pluginXmlFromHostState (host::saveState (*reference));
    ASSERT_NE (cleanXml, nullptr);
    juce::XmlElement poisonedXml (*cleanXml);
    int replaced = 0;

    for (auto* child : poisonedXml.getChildIterator())
    {
        if (c.everyParameter || child->getStringAttribute ("id") == "out.master_db")
        {
            child->setAttribute ("value", c.value);
            ++replaced;
        }
    }

    ASSERT_GT (replaced, 0);

    // With every value replaced, every parameter reads its default: the twin
    // is a fresh instance's state.
    const auto cleanState = c.everyParameter ? host::saveState (*loadOrvane (kRate, 512))
                                             : host::hostStateFromPluginXml (*cleanXml);
    const auto poisonedState = host::hostStateFromPluginXml (poisonedXml);

    host::RenderSettings settings;
    settings.sampleRate = kRate;
    juce::AudioBuffer<float> referenceOut, poisonedOut;

    if (! c.whilePlaying)
    {
        host::restoreState (*reference, cleanState);
        host::restoreState (*poisoned, poisonedState);
    }

    host::RenderSession referenceSession (*reference, settings), poisonedSession (*poisoned, settings);
    juce::String error;
    ASSERT_TRUE (referenceSession.prepare (error)) << error;
    ASSERT_TRUE (poisonedSession.prepare (error)) << error;

    if (c.whilePlaying)
    {
        referenceSession.play (noMidi(), samples (0.1), referenceOut);
        poisonedSession.play (noMidi(), samples (0.1), poisonedOut);
        host::restoreState (*reference, cleanState);
        host::restoreState (*poisoned, poisonedState);
    }

    // What the host reads back is a number, never NaN.
    for (int i = 0; i < kOwnParameters; ++i)
        EXPECT_TRUE (std::isfinite (poisoned->getParameters()[i]->getValue())) << poisoned->getParameters()[i]->getName (64);

    const int start = referenceOut.getNumSamples();
    referenceSession.play (twoKeys(), samples (1.0), referenceOut);
    poisonedSession.play (twoKeys(), samples (1.0), poisonedOut);

    const auto expected = host::measure (referenceOut, start);
    const auto got = host::measure (poisonedOut, start);
    EXPECT_EQ (got.nonFinite, 0) << writeEvidence ("nonfinite_state", poisonedOut, kRate);
    EXPECT_EQ (got.beyondOne, 0);

    if (! c.soundsLikeDefault)
        return;

    if (expected.rms == 0.0)
        GTEST_SKIP() << "the reference is silent in this set-up; only finiteness was checked";

    EXPECT_GT (got.rms, 0.5 * expected.rms) << "silenced: " << writeEvidence ("nonfinite_state", poisonedOut, kRate);
    EXPECT_LT (got.rms, 2.0 * expected.rms) << writeEvidence ("nonfinite_state", poisonedOut, kRate);
}

INSTANTIATE_TEST_SUITE_P (Cases, NonFiniteState, ::testing::Values (
    NonFiniteCase { "NanMasterBeforePrepare",             "nan",  false, false, false, true },
    NonFiniteCase { "NanMasterWhilePlaying",              "nan",  false, false, true,  true },
    NonFiniteCase { "NanMasterBeforePreparePhysiology",   "nan",  false, true,  false, true },
    NonFiniteCase { "NanMasterWhilePlayingPhysiology",    "nan",  false, true,  true,  true },
    NonFiniteCase { "InfMasterWhilePlaying",              "inf",  false, false, true,  false },
    NonFiniteCase { "NegInfMasterWhilePlayingPhysiology", "-inf", false, true,  true,  false },
    NonFiniteCase { "NanEverywhereBeforePrepare",         "nan",  true,  false, false, true },
    NonFiniteCase { "NanEverywhereWhilePlaying",          "nan",  true,  false, true,  true },
    NonFiniteCase { "InfEverywhereWhilePlaying",  "inf", true,  false, true,  false }),
    [] (const auto& p) { return std::string (p.param.what); });

// Every kind of parameter (float, choice, integer, boolean) restored from
// "nan" reads as its default, also where the framework's own conversion
// would snap it to one end of the range.
TEST (NonFiniteValues, RestoredNanReadsAsTheDefaultForEveryParameter)
{
    auto instance = loadOrvane (kRate, 512);
    ASSERT_NE (instance, nullptr);

    for (int i = 0; i < kOwnParameters; ++i)
        instance->getParameters()[i]->setValueNotifyingHost (i % 2 == 0 ? 0.9f : 0.1f);

    auto xml = host::pluginXmlFromHostState (host::saveState (*instance));
    ASSERT_NE (xml, nullptr);

    for (auto* child : xml->getChildIterator())
        child->setAttribute ("value", "nan");

    host::restoreState (*instance, host::hostStateFromPluginXml (*xml));

    for (int i = 0; i < kOwnParameters; ++i)
    {
        auto* p = instance->getParameters()[i];
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1.0e-6) << p->getName (64);
        EXPECT_EQ (p->getCurrentValueAsText(), p->getText (p->getDefaultValue(), 1024)) << p->getName (64);
    }
}

// A note released while the host bypasses the plug-in must not sound again,
// stuck, once the bypass ends.
class BypassRelease : public ::testing::TestWithParam<bool> {};

TEST_P (BypassRelease, NoteReleasedWhileBypassedDoesNotHangAfterwards)
{
    const bool physiology = GetParam();
    auto instance = loadOrvane (kRate, 512);
    ASSERT_NE (instance, nullptr);

    if (physiology)
    {
        usePhysiology (*instance);
        setNormalised (*instance, "resp.pressure", 0.0f); // only the key blows
    }

    host::RenderSettings settings;
    host::RenderSession session (*instance, settings);
    juce::String error;
    ASSERT_TRUE (session.prepare (error)) << error;

    juce::AudioBuffer<float> out;
    juce::MidiMessageSequence on, off;
    on.addEvent (juce::MidiMessage::noteOn (1, 76, 0.9f), 0.0);
    off.addEvent (juce::MidiMessage::noteOff (1, 76), 0.0);
    host::Phrase noteOn, noteOff;
    noteOn.events = on;
    noteOff.events = off;

    session.play (noteOn, samples (0.5), out);
    const auto soundingBefore = host::measure (out, 0, static_cast<int> (samples (0.5)));

    session.setBypassed (true);
    const int bypassStart = out.getNumSamples();
    session.play (noteOff, samples (0.3), out);
    const auto whileBypassed = host::measure (out, bypassStart);

    session.setBypassed (false);
    session.play (noMidi(), samples (3.0), out);
    const int lastStart = out.getNumSamples() - static_cast<int> (samples (0.5));
    const auto lastHalfSecond = host::measure (out, lastStart);

    EXPECT_EQ (host::measure (out).nonFinite, 0);
    EXPECT_EQ (whileBypassed.peak, 0.0f) << "a bypassed plug-in outputs silence";

    if (soundingBefore.rms == 0.0)
        GTEST_SKIP() << "the held note is silent in this set-up; nothing can hang";

    EXPECT_LT (lastHalfSecond.rms, 1.0e-3 * soundingBefore.rms)
        << "the note hangs after un-bypass: " << writeEvidence ("bypass_release", out, kRate);
}

INSTANTIATE_TEST_SUITE_P (Engines, BypassRelease, ::testing::Values (false, true),
                          [] (const auto& p) { return std::string (p.param ? "Physiology" : "Whistle"); });

} // namespace
} // namespace orvane::hosttest
