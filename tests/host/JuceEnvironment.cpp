#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The framework's VST3 hosting needs a message manager, and the test thread
// is its message thread. One for the whole run: creating and destroying it
// per test would tear down state the loaded plug-in still refers to.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { framework = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { framework.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> framework;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);
} // namespace
