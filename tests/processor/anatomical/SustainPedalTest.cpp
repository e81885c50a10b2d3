// The sustain pedal through the processor: the bypass and an engine switch
// end what it keeps and forget that it was down (a rise they swallow must
// not leave the next note sustained).
#include "AnatomicalFixture.h"

#include "analysis/SongAnalysis.h"
#include "engine/voice_model/VoiceRender.h"

#include <cmath>
#include <functional>
#include <string>

namespace
{
using songtest::peak;
using songtest::rms;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
const float kMinus70Db = std::pow(10.0f, -70.0f / 20.0f);

struct Engine
{
    const char* name;
    float voiceType; // 0 whistle, 1 anatomical
    float mode;      // 0 perform, 1 physiology
    float polyphony;
};

const Engine kEngines[] = {{"whistle", 0.0f, 0.0f, 4.0f},
                           {"physiology", 1.0f, 1.0f, 4.0f},
                           {"perform, polyphony 1", 1.0f, 0.0f, 1.0f},
                           {"perform, polyphony 4", 1.0f, 0.0f, 4.0f}};

juce::MidiBuffer events(std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    for (const auto& m : messages)
        midi.addEvent(m, 0);
    return midi;
}

juce::MidiMessage pedal(bool down)
{
    return juce::MidiMessage::controllerEvent(1, 64, down ? 127 : 0);
}

// The processor's left output, block after block; the MIDI goes into the
// first block of each call.
struct ProcessorRun
{
    OrvaneAudioProcessor& processor;
    std::vector<float> left;
    bool bypassed = false;

    std::size_t play(double seconds, const juce::MidiBuffer& midi = {})
    {
        const std::size_t start = left.size();
        juce::AudioBuffer<float> buffer(2, kBlock);
        const int blocks = (int) std::lround(seconds * kRate / kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer block(b == 0 ? midi : juce::MidiBuffer {});
            buffer.clear();
            if (bypassed)
                processor.processBlockBypassed(buffer, block);
            else
                processor.processBlock(buffer, block);
            left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + kBlock);
        }
        return start;
    }

    std::size_t now() const { return left.size(); }
    std::size_t ago(double seconds) const { return left.size() - (std::size_t) (seconds * kRate); }
};

void choose(AnatomicalFixture& f, const Engine& e)
{
    f.setPlain("voice.type", e.voiceType);
    f.setPlain("perf.mode", e.mode);
    f.setPlain("perf.polyphony", e.polyphony);
}

std::string evidenceName(const char* interruption, const Engine& e)
{
    std::string name = std::string("pedal_") + interruption + "_" + e.name + ".wav";
    for (char& c : name)
        if (c == ' ' || c == ',')
            c = '_';
    return name;
}

// How the keys' engine is interrupted while the pedal keeps a key: 0.6 s
// of blocks in which the pedal's rise reaches the plug-in but not the
// engine that kept the key.
struct Interruption
{
    const char* name;
    std::function<void(AnatomicalFixture&, ProcessorRun&, const Engine&)> play;
};

const Interruption kInterruptions[] = {
    {"bypass",
     [](AnatomicalFixture&, ProcessorRun& run, const Engine&) {
         run.bypassed = true;
         run.play(0.1, events({pedal(false)}));
         run.bypassed = false;
         run.play(0.5);
     }},
    {"engine switch and back",
     [](AnatomicalFixture& f, ProcessorRun& run, const Engine& e) {
         f.setPlain("voice.type", 1.0f - e.voiceType);
         run.play(0.6, events({pedal(false)}));
         f.setPlain("voice.type", e.voiceType);
     }},
};

// A key released under the pedal, then the bypass or a switch to the other
// engine, in which the pedal rises: the sustained note ends, and afterwards
// a key pressed and released ends as it would without a pedal (the rise the
// engine did not hear leaves no pedal down).
TEST_F(AnatomicalFixture, TheBypassAndAnEngineSwitchEndWhatThePedalKeepsAndForgetIt)
{
    for (const auto& interruption : kInterruptions)
        for (const auto& e : kEngines)
        {
            SCOPED_TRACE(testing::Message() << interruption.name << ", " << e.name);
            choose(*this, e);
            processor->prepareToPlay(kRate, kBlock);
            ProcessorRun run {*processor};
            run.play(0.2, events({noteOn(76, 110), pedal(true)}));
            run.play(0.4, events({noteOff(76)}));
            ASSERT_GT(rms(run.left, run.ago(0.2), run.now()), 1e-3) << "the pedal keeps the key";

            interruption.play(*this, run, e);
            const float afterInterruption = peak(run.left, run.ago(0.2), run.now());
            run.play(0.2, events({noteOn(79, 110)}));
            const double key = rms(run.left, run.ago(0.1), run.now());
            run.play(0.8, events({noteOff(79)}));
            const float afterKey = peak(run.left, run.ago(0.3), run.now());

            EXPECT_LT(afterInterruption, kMinus70Db) << "the sustained note outlives the " << interruption.name;
            EXPECT_GT(key, 1e-3) << "the key afterwards is silent";
            EXPECT_LT(afterKey, kMinus70Db) << "the key afterwards sings on: the pedal is still down";
            if (HasFailure())
                voicetest::writeWav(evidenceName(interruption.name, e), run.left, (int) kRate);
        }
}
} // namespace
