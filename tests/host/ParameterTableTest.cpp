// What a VST3 host sees of the parameters: the plug-in's 79 in table order,
// then the framework's bypass and MIDI-controller parameters.
#include "ExpectedParameters.h"
#include "HostFixture.h"

#include <cmath>
#include <cstdio>

namespace orvane::hosttest
{
namespace
{

// The number of entries in expectedParameters(); the loops below index both the table and the
// instance's parameter list up to it.
constexpr int kOwnParameters = 79;
constexpr int kMidiControllerParameters = 16 * 130; // channels x (128 controllers, pressure, bend)
constexpr juce::uint32 kBypassId = 0x62797073;      // 'byps'
// VST3 id of the first controller parameter; controller k is expected to have this id plus k.
constexpr juce::uint32 kFirstMidiControllerId = 0x6d636d00;

// Float texts: 1 decimal from magnitude 100, 2 from 1, else 3.
std::string floatText (double value)
{
    // Mirrors the plug-in's float text rule; for example, 5015 prints as "5015.0" and 0.25 as
    // "0.250".
    const double magnitude = std::abs (value);
    const int decimals = magnitude >= 100.0 ? 1 : (magnitude >= 1.0 ? 2 : 3);
    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, value);
    return text;
}

// The normalised default the host should report. For perf.polyphony it is (4 - 1) / (16 - 1) =
// 0.2; for a choice it is the index divided by (item count - 1).
double expectedNormalisedDefault (const ExpectedParameter& e)
{
    switch (e.kind)
    {
        case Kind::real:    return std::pow ((e.def - e.min) / (e.max - e.min), e.skew);
        case Kind::integer: return (e.def - e.min) / (e.max - e.min);
        case Kind::boolean: return e.def >= 0.5 ? 1.0 : 0.0;
        case Kind::choice:  return e.def / static_cast<double> (e.choices.size() - 1);
    }
    // Reached only for a kind outside the enum; -1 lies outside 0..1, so the default check would
    // then fail.
    return -1.0;
}

// Loads a fresh instance for each test; an ASSERT failure in SetUp stops the test body from
// running.
class ParameterTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        instance = loadOrvane();
        ASSERT_NE (instance, nullptr);
    }

    // Reads the host's parameter list by position, in the same order as the expected table.
    juce::AudioProcessorParameter& at (int index) { return *instance->getParameters()[index]; }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_F (ParameterTable, HostSeesOwnThenBypassThenMidiControllerParameters)
{
    const auto& expected = expectedParameters();
    ASSERT_EQ (static_cast<int> (expected.size()), kOwnParameters);
    // 79 own + 1 bypass + 2080 controllers = 2160.
    EXPECT_EQ (instance->getParameters().size(), kOwnParameters + 1 + kMidiControllerParameters);
}

TEST_F (ParameterTable, OwnParametersInTableOrderWithIdsNamesLabelsAndDefaults)
{
    const auto& expected = expectedParameters();
    ASSERT_GE (instance->getParameters().size(), kOwnParameters);

    for (int i = 0; i < kOwnParameters; ++i)
    {
        const auto& e = expected[static_cast<size_t> (i)];
        auto& p = at (i);
        SCOPED_TRACE (juce::String (i) + " " + e.id);

        EXPECT_EQ (host::vst3IdOf (p), host::vst3IdForParameterId (e.id));
        EXPECT_EQ (p.getName (1024), juce::String (e.name));
        EXPECT_EQ (p.getLabel(), juce::String (e.label));
        EXPECT_TRUE (p.isAutomatable());
        // The tolerance absorbs float rounding of the reported normalised value.
        EXPECT_NEAR (p.getDefaultValue(), expectedNormalisedDefault (e), 1.0e-6);
        EXPECT_EQ (p.getText (p.getDefaultValue(), 1024), juce::String (e.defaultText));
        // A new instance sits at its defaults.
        EXPECT_NEAR (p.getValue(), p.getDefaultValue(), 1.0e-6);
        EXPECT_EQ (p.getCurrentValueAsText(), juce::String (e.defaultText));
    }
}

TEST_F (ParameterTable, FloatTextsFollowTheRangeAndSkew)
{
    for (int i = 0; i < kOwnParameters; ++i)
    {
        const auto& e = expectedParameters()[static_cast<size_t> (i)];

        if (e.kind != Kind::real)
            continue;

        auto& p = at (i);
        SCOPED_TRACE (e.id);
        // The range travels as single precision; so do the values shown.
        const auto lo = static_cast<double> (static_cast<float> (e.min));
        const auto hi = static_cast<double> (static_cast<float> (e.max));
        EXPECT_EQ (p.getText (0.0f, 1024), juce::String (floatText (lo)));
        EXPECT_EQ (p.getText (1.0f, 1024), juce::String (floatText (hi)));
        // Halfway along the control: the linear middle, or a quarter of the
        // range for the square-root skew.
        const double middle = lo + (hi - lo) * std::pow (0.5, 1.0 / e.skew);
        EXPECT_EQ (p.getText (0.5f, 1024), juce::String (floatText (middle)));
        // Continuous real parameters report the framework's default step count rather than a count
        // of their own.
        EXPECT_EQ (p.getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps()) << "continuous";
    }
}

TEST_F (ParameterTable, ChoiceBooleanAndIntegerTexts)
{
    for (int i = 0; i < kOwnParameters; ++i)
    {
        const auto& e = expectedParameters()[static_cast<size_t> (i)];
        auto& p = at (i);
        SCOPED_TRACE (e.id);

        if (e.kind == Kind::choice)
        {
            const int n = static_cast<int> (e.choices.size());
            EXPECT_EQ (p.getNumSteps(), n);

            for (int k = 0; k < n; ++k)
                EXPECT_EQ (p.getText (static_cast<float> (k) / static_cast<float> (n - 1), 1024),
                           juce::String (e.choices[static_cast<size_t> (k)]));
        }
        else if (e.kind == Kind::boolean)
        {
            EXPECT_EQ (p.getNumSteps(), 2);
            EXPECT_EQ (p.getText (0.0f, 1024), "Off");
            EXPECT_EQ (p.getText (1.0f, 1024), "On");
        }
        else if (e.kind == Kind::integer)
        {
            EXPECT_EQ (p.getText (0.0f, 1024), juce::String (static_cast<juce::int64> (e.min)));
            // The top of engine.seed (2147483647) is not representable as a
            // float and must not wrap to a negative number.
            EXPECT_EQ (p.getText (1.0f, 1024), juce::String (static_cast<juce::int64> (e.max)));
        }
    }
}

TEST_F (ParameterTable, FrameworkBypassThenMidiControllers)
{
    ASSERT_EQ (instance->getParameters().size(), kOwnParameters + 1 + kMidiControllerParameters);

    auto& bypass = at (kOwnParameters);
    EXPECT_EQ (bypass.getName (1024), "Bypass");
    EXPECT_EQ (host::vst3IdOf (bypass), kBypassId);
    EXPECT_EQ (instance->getBypassParameter(), &bypass);
    EXPECT_EQ (bypass.getValue(), 0.0f);

    int wrong = 0;

    for (int k = 0; k < kMidiControllerParameters; ++k)
    {
        auto& p = at (kOwnParameters + 1 + k);
        // Controllers come 130 per channel, so k = 131 should be named "MIDI CC 1|1", with id
        // kFirstMidiControllerId + 131.
        const auto name = "MIDI CC " + juce::String (k / 130) + "|" + juce::String (k % 130);

        // Controller parameters must not report themselves as automatable.
        if (p.getName (1024) != name || host::vst3IdOf (p) != kFirstMidiControllerId + static_cast<juce::uint32> (k)
            || p.isAutomatable())
        {
            // Only the first mismatch is described, so one systematic fault does not print 2080
            // failures; the total count is checked afterwards.
            if (wrong++ == 0)
                ADD_FAILURE() << "controller parameter " << k << " is \"" << p.getName (1024) << "\" id "
                              << host::vst3IdOf (p) << ", expected \"" << name << "\"";
        }
    }

    EXPECT_EQ (wrong, 0);
}

} // namespace
} // namespace orvane::hosttest
