/*
 * Checks that the construction helpers turn a failure into exactly one log line instead of an
 * exception, and that a real processor builds without logging anything. LoggerScope installs a
 * capturing logger for its lifetime, so each case sees only its own lines.
 */
#include "ConstructionSteps.h"
#include "PluginProcessor.h"
#include "Presets.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
struct CapturingLogger : juce::Logger
{
    juce::StringArray lines;
    void logMessage(const juce::String& message) override { lines.add(message); }
};

// The logger is handed over as a raw pointer, so the scope must stay alive across all the work it
// observes, and it resets the logger to null on exit.
struct LoggerScope
{
    CapturingLogger logger;
    LoggerScope() { juce::Logger::setCurrentLogger(&logger); }
    ~LoggerScope() { juce::Logger::setCurrentLogger(nullptr); }
};
} // namespace

TEST(ConstructionSteps, ABrokenBankIsLoggedOnceAndLeavesTheBankEmpty)
{
    // The cases are an unterminated object, a top-level array, and a header whose version the
    // loader rejects.
    const char* cases[] = { "{", "[]", "{\"format\": \"fenwip.syllable_bank\", \"version\": 4294967297}" };
    for (const char* broken : cases)
    {
        LoggerScope scope;
        // The same broken text is passed as both banks, yet exactly one line is expected, so the
        // merged load must log only once.
        const auto bank = orvane::construction::loadMergedBank(broken, broken);
        EXPECT_TRUE(bank.empty()) << broken;
        ASSERT_EQ(scope.logger.lines.size(), 1) << broken;
        EXPECT_TRUE(scope.logger.lines[0].startsWith("Orvane: the syllable banks did not load: syllable bank: "))
            << scope.logger.lines[0];
    }
}

TEST(ConstructionSteps, AThrowingPresetManagerIsLoggedNotPassedOn)
{
    LoggerScope scope;
    auto manager = orvane::construction::createPresetManagerLogged(
        []() -> std::unique_ptr<PresetManager> { throw std::runtime_error("out of presets"); });
    EXPECT_EQ(manager, nullptr);
    ASSERT_EQ(scope.logger.lines.size(), 1);
    EXPECT_EQ(scope.logger.lines[0], "Orvane: the factory presets did not load: out of presets");
}

TEST(ConstructionSteps, TheEmbeddedBanksLoadSilentlyIntoOneMergedBank)
{
    LoggerScope scope;
    // The scope is declared first, so it captures construction and is destroyed last, after the
    // processor and the initialiser.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto processor = std::make_unique<OrvaneAudioProcessor>();
    EXPECT_TRUE(scope.logger.lines.isEmpty()) << scope.logger.lines.joinIntoString("\n");
    const auto& bank = processor->getBank();
    // These exact counts pin the merged embedded banks, so changing the embedded data means
    // updating them.
    EXPECT_EQ(bank.phrases.size(), 59u);
    EXPECT_EQ(bank.syllables.size(), 794u);
    EXPECT_EQ(bank.logFreqPool.size(), 87525u);
    EXPECT_EQ(bank.ampPool.size(), 87525u);
    ASSERT_NE(processor->getPresetManager(), nullptr);
    EXPECT_EQ(processor->getPresetManager()->getFactoryPresets().size(), 11u);
}
