/*
 * Checks that the parameter layout matches the parameter table in order, IDs, names and version
 * hints. It also checks the kind and default of choice, int, switch and float parameters, the
 * skewed normalised defaults, and the decimals of float text. Switch parameters must settle on
 * exactly 0 or 1 whatever a host sends. Each test finds parameters through the fixture's param()
 * lookup by ID and compares them with the table or with fixed expectations.
 */
#include "ParameterLayout.h"
#include "ProcessorFixture.h"
#include "SwitchParameter.h"

#include <limits>

using fenwip::kParamTable;

using ParameterLayoutTest = ProcessorFixture;

TEST_F(ParameterLayoutTest, HoldsTheTableInOrderWithVersionHints)
{
    const auto& all = processor->getParameters();
    // The processor may hold more parameters than the table has rows, but the first kNumParams
    // must be the table's rows in order.
    ASSERT_GE(all.size(), fenwip::kNumParams);
    for (int k = 0; k < fenwip::kNumParams; ++k)
    {
        const auto& row = kParamTable[(size_t) k];
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(all[k]);
        ASSERT_NE(p, nullptr);
        SCOPED_TRACE(std::string(row.id));
        EXPECT_EQ(p->getParameterID(), juce::String(std::string(row.id)));
        // Names are built from the table's UTF-8 bytes with an explicit length, so non-ASCII names
        // compare correctly.
        EXPECT_EQ(p->getName(100), juce::String::fromUTF8(row.name.data(), (int) row.name.size()));
        EXPECT_EQ(p->getVersionHint(), orvane::params::versionHint(row.group));
    }
}

TEST_F(ParameterLayoutTest, VersionHintsFromGroupCodes)
{
    // The hint follows a group's letters, not its digits: B1 and B6 both give 2 and PLATE1 gives
    // 9. An unknown or empty group falls back to 1.
    const std::pair<const char*, int> cases[] = { { "A2", 1 }, { "B1", 2 }, { "B6", 2 }, { "C5", 3 }, { "D1", 4 },
                                                  { "E1", 5 }, { "F1", 6 }, { "G1", 7 }, { "R3", 8 }, { "PLATE1", 9 },
                                                  { "Z9", 1 }, { "", 1 } };
    for (const auto& [group, hint] : cases)
        EXPECT_EQ(orvane::params::versionHint(group), hint) << group;
}

TEST_F(ParameterLayoutTest, KindsAndDefaults)
{
    auto* division = dynamic_cast<juce::AudioParameterChoice*>(&param("perf.sync_division"));
    ASSERT_NE(division, nullptr);
    EXPECT_EQ(division->getCurrentChoiceName(), "1/16");
    for (auto id : { "perf.mode", "voice.type", "perf.scale", "perf.order", "perf.mapping", "test.waveform",
                     "perf.note_rule", "perf.voice_bank", "engine.oversampling" })
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*>(&param(id));
        ASSERT_NE(choice, nullptr) << id;
        EXPECT_EQ(choice->getIndex(), 0) << id;
    }
    // Five oversampling choices, matching the indices 0 to 4 that the cache maps to factors.
    EXPECT_EQ(dynamic_cast<juce::AudioParameterChoice&>(param("engine.oversampling")).choices.size(), 5);
    EXPECT_EQ(dynamic_cast<juce::AudioParameterInt&>(param("perf.polyphony")).get(), 4);
    EXPECT_EQ(dynamic_cast<juce::AudioParameterInt&>(param("engine.seed")).get(), 1);
    EXPECT_EQ(dynamic_cast<juce::AudioParameterInt&>(param("perf.seed")).get(), 0);
    // These four switches all default to on and report themselves to the host as boolean.
    for (auto id : { "anat.on", "out.room", "voice.harmonics", "perf.first_on_note" })
    {
        EXPECT_TRUE(dynamic_cast<SwitchParameter&>(param(id)).isOn()) << id;
        EXPECT_TRUE(param(id).isBoolean()) << id;
    }
    EXPECT_NE(dynamic_cast<juce::AudioParameterFloat*>(&param("perf.tempo_sync")), nullptr);
}

TEST_F(ParameterLayoutTest, SkewedNormalisedDefaults)
{
    // For a skewed range the normalised default is the square root of the plain default's share of
    // the range, as a skew of 0.5 gives. out.master_db is unskewed, so its share is used directly.
    const std::pair<const char*, double> cases[] = { { "oec.freq_hz", std::sqrt(2700.0 / 9700.0) },
                                                     { "perf.speed", std::sqrt(0.75 / 3.75) },
                                                     { "body.size", std::sqrt(0.75 / 3.75) },
                                                     { "out.master_db", 42.0 / 54.0 } };
    for (const auto& [id, expected] : cases)
        EXPECT_NEAR(param(id).getDefaultValue(), expected, 1.0e-6) << id;
    auto& freq = param("oec.freq_hz");
    // Converting plain to normalised and back must land within 0.01 Hz, and out-of-range plain
    // values clamp to 0 or 1.
    EXPECT_NEAR(freq.convertFrom0to1(freq.convertTo0to1(5000.0f)), 5000.0f, 0.01f);
    EXPECT_EQ(freq.convertTo0to1(1.0e6f), 1.0f);
    EXPECT_EQ(freq.convertTo0to1(-5.0f), 0.0f);
}

TEST_F(ParameterLayoutTest, FloatTextDecimalsByMagnitudeAndLabels)
{
    // Decimals follow magnitude: three below 1, two from 1 up to 100, and one from 100 up. The
    // sign does not count, so -48 takes two, and 99.95 keeps two rather than rounding into the
    // next band.
    const std::pair<float, const char*> cases[] = { { 3000.0f, "3000.0" }, { 8.0f, "8.00" }, { 0.3f, "0.300" },
                                                    { 99.95f, "99.95" }, { 100.0f, "100.0" }, { 0.999f, "0.999" },
                                                    { -48.0f, "-48.00" } };
    for (const auto& [value, textValue] : cases)
        EXPECT_EQ(orvane::params::floatText(value), textValue) << value;
    EXPECT_EQ(param("oec.freq_hz").getCurrentValueAsText(), "3000.0");
    EXPECT_EQ(param("oec.freq_hz").getLabel(), "Hz");
    // Rows without a unit report an empty label.
    EXPECT_EQ(param("resp.pressure").getLabel(), "");
    EXPECT_EQ(param("src.gamma").getLabel(), "s^-1");
    EXPECT_EQ(param("perf.polyphony").getLabel(), "");
}

TEST_F(ParameterLayoutTest, SeedTextAtTheTopOfItsRangeStaysPositive)
{
    auto& seed = param("engine.seed");
    // The full normalised value reads as the int maximum even though the float behind it holds
    // 2^31.
    EXPECT_EQ(seed.getText(1.0f, 100), "2147483647");
    EXPECT_EQ(seed.getText(0.0f, 100), "0");
}

// Whatever a host sends a switch, it reports and plays exactly off or on, and
// its text and the engines' plain value agree with that.
TEST_F(ParameterLayoutTest, SwitchesHoldExactlyOffOrOn)
{
    // Pairs of the normalised value sent and the state held: 0.5 and above turn the switch on,
    // while anything below and NaN turn it off.
    const std::pair<float, float> cases[] = { { 0.96f, 1.0f }, { 0.494f, 0.0f }, { 0.66f, 1.0f }, { 0.5f, 1.0f },
                                              { 0.0f, 0.0f },  { 1.0f, 1.0f },   { -3.0f, 0.0f }, { 7.0f, 1.0f },
                                              { std::numeric_limits<float>::quiet_NaN(), 0.0f } };
    for (auto id : { "anat.on", "out.room", "voice.harmonics", "perf.first_on_note" })
    {
        auto& p = param(id);
        const int row = fenwip::paramRow(id);
        ASSERT_GE(row, 0) << id;
        for (const auto& [sent, held] : cases)
        {
            SCOPED_TRACE(std::string(id) + " sent " + std::to_string(sent));
            p.setValueNotifyingHost(1.0f - held); // start from the other state
            p.setValueNotifyingHost(sent);
            // Both the normalised value and the raw plain value must be exactly 0 or 1, never the
            // fraction that was sent.
            EXPECT_EQ(p.getValue(), held);
            EXPECT_EQ(p.getCurrentValueAsText(), held > 0.0f ? "On" : "Off");
            EXPECT_EQ(processor->rawParam(row)->load(), held);
        }
        // Text parsing ignores case and reads on, yes and any nonzero number as on, and off, false
        // and 0 as off.
        const std::pair<const char*, float> texts[] = { { "On", 1.0f }, { "off", 0.0f }, { "yes", 1.0f },
                                                        { "False", 0.0f }, { "2", 1.0f }, { "0", 0.0f } };
        for (const auto& [text, value] : texts)
            EXPECT_EQ(p.getValueForText(text), value) << id << " " << text;
    }
}
