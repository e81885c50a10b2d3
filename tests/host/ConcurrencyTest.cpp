// A host calls the audio callback on its own thread while its message thread
// saves and restores state and moves parameters. The output stays finite and
// bounded, and nothing crashes (run under the thread sanitizer for races).
#include "HostFixture.h"

#include <atomic>
#include <thread>

namespace orvane::hosttest
{
namespace
{

TEST (Concurrency, StateAndAutomationOnTheMessageThreadWhileAudioRuns)
{
    auto instance = loadOrvane (48000.0, 256);
    ASSERT_NE (instance, nullptr);

    // Two states to alternate between: the defaults, and the anatomical
    // engine in physiology mode with a different master level.
    const auto defaults = host::saveState (*instance);
    setNormalised (*instance, "voice.type", 1.0f);
    setNormalised (*instance, "perf.mode", 1.0f);
    setNormalised (*instance, "out.master_db", 0.8f);
    const auto anatomical = host::saveState (*instance);
    host::restoreState (*instance, defaults);

    host::RenderSettings settings;
    settings.blockSize = 256;
    host::RenderSession session (*instance, settings);
    juce::String error;
    ASSERT_TRUE (session.prepare (error)) << error;

    std::atomic<bool> done { false };
    juce::AudioBuffer<float> out;

    std::thread audio ([&]
    {
        // Keys every 0.2 s so both engines have notes to start and release.
        for (int round = 0; round < 8; ++round)
            session.play (host::makeHeldNote (70 + round, 0.0, 0.15), 9600, out);

        done = true;
    });

    auto* spread = parameter (*instance, "out.stereo_spread");
    auto* voice = parameter (*instance, "voice.type");
    ASSERT_TRUE (spread != nullptr && voice != nullptr);
    int changes = 0;

    while (! done)
    {
        host::restoreState (*instance, (changes % 2) == 0 ? anatomical : defaults);
        spread->setValueNotifyingHost (static_cast<float> (changes % 10) / 10.0f);
        voice->setValueNotifyingHost ((changes / 3) % 2 == 0 ? 0.0f : 1.0f);
        auto saved = host::saveState (*instance);
        EXPECT_GT (saved.getSize(), 0u);
        ++changes;
    }

    audio.join();
    session.release();

    const auto stats = host::measure (out);
    EXPECT_GT (changes, 1) << "the message thread never overlapped the audio";
    EXPECT_EQ (stats.nonFinite, 0) << writeEvidence ("concurrency", out, 48000.0);
    EXPECT_EQ (stats.beyondOne, 0);
}

} // namespace
} // namespace orvane::hosttest
