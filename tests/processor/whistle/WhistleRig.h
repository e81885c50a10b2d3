/*
 * A test harness that builds a processor for its parameters and bank, runs its own WhistlePath
 * against them, and renders in host-sized blocks while keeping MIDI times absolute across calls.
 * set and applyPreset change processor parameters, prepare hands the path the rig's rate, latency,
 * seed, bank and feed, and render feeds MIDI per block and appends each channel to left and right.
 * risingCrossings turns those vectors into interpolated period boundaries for pitch checks.
 */
#pragma once

#include "PluginProcessor.h"
#include "Presets.h"
#include "WhistlePath.h"

#include "control/ModeAB.h"
#include "control/SyllableBank.h"
#include "io/SyllableBankReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

// A whistle path of its own on a processor's parameters and merged factory
// bank, rendered in host blocks with MIDI at absolute sample times.
struct WhistleRig
{
    struct Note
    {
        // Absolute sample time since the rig's first render, not since the current render call.
        long time;
        juce::MidiMessage message;
    };

    // Declared before processor, so JUCE is initialised before the processor is built.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<OrvaneAudioProcessor> processor = std::make_unique<OrvaneAudioProcessor>();
    WhistlePath path;
    // The path writes into this feed through setup.feed; it lives as long as the rig.
    PlateFeed feed;
    // Latency and seed are read only in prepare; a change takes effect at the next prepare.
    int latency = 0;
    std::uint32_t seed = 1;
    // Appended to by render and never cleared by the rig itself.
    std::vector<float> left, right;

    // The processor's merged factory bank; ORVANE_WHISTLE_TEST_BANKS may name
    // a folder with another pair of bank documents to run the tests on.
    const fenwip::control::SyllableBank& bank() const
    {
        // Static, so the override banks are read once and shared by every rig in the process. With
        // the variable unset it stays empty and the processor's bank is used.
        static const fenwip::control::SyllableBank other = [] {
            const char* dir = std::getenv("ORVANE_WHISTLE_TEST_BANKS");
            if (dir == nullptr)
                return fenwip::control::SyllableBank {};
            const juce::File folder(dir);
            const auto read = [&](const char* name) {
                return fenwip::io::parseSyllableBank(folder.getChildFile(name).loadFileAsString().toStdString());
            };
            // The two named documents in the folder are read and merged into one bank.
            return fenwip::control::mergeSyllableBanks(read("hf_22938_bank.json"), read("hf_22937_bank.json"));
        }();
        return other.empty() ? processor->getBank() : other;
    }
    const ParamCache& cache() const { return processor->getParamCache(); }

    void set(const char* id, float plainValue)
    {
        auto* p = processor->getParameterTree().getParameter(id);
        // A fatal assertion here returns from set only; the calling test continues but is marked
        // failed.
        ASSERT_NE(p, nullptr) << id;
        p->setValueNotifyingHost(p->convertTo0to1(plainValue));
    }

    // Plain sine voices: no anatomy, no room, no harmonics, bank timing.
    void plainVoices()
    {
        set("anat.on", 0.0f);
        set("out.room", 0.0f);
        set("voice.harmonics", 0.0f);
        set("perf.natural_variation", 0.0f);
        set("out.master_db", 0.0f);
    }

    bool applyPreset(const juce::String& name)
    {
        // The first factory preset with a matching name is applied value by value; false means no
        // such preset.
        for (const auto& preset : processor->getPresetManager()->getFactoryPresets())
        {
            if (preset.name != name)
                continue;
            for (const auto& v : preset.values)
                set(v.id.toRawUTF8(), v.value);
            return true;
        }
        return false;
    }

    void prepare(double rate = 48000.0)
    {
        WhistlePath::Setup setup;
        setup.rate = rate;
        // 8192 samples is well above render's default block of 512.
        setup.bufferLength = 8192;
        setup.latencySamples = latency;
        setup.seed = seed;
        // The path keeps pointers to the bank and the feed; the static bank, the processor and the
        // rig all outlive it.
        setup.bank = &bank();
        setup.feed = &feed;
        path.prepare(setup, cache());
    }

    // Renders total samples in blocks, appending to left/right.
    void render(std::vector<Note> notes, long total, int block = 512, int channels = 2)
    {
        juce::AudioBuffer<float> buffer(channels, block);
        // Samples already rendered, so after 512 samples a note at time 512 lands at offset 0 of
        // the first block.
        long start = (long) left.size();
        for (long done = 0; done < total; done += block)
        {
            // The last block may be short: a total of 1000 gives blocks of 512 and 488.
            const int n = (int) std::min<long>(block, total - done);
            juce::MidiBuffer midi;
            for (const auto& note : notes)
                if (note.time >= start + done && note.time < start + done + n)
                    midi.addEvent(note.message, (int) (note.time - start - done));
            buffer.clear();
            // Overwrites the cleared buffer rather than adding into it.
            path.process(buffer, n, midi, false, cache());
            for (int i = 0; i < n; ++i)
            {
                left.push_back(buffer.getSample(0, i));
                // With one channel, right repeats channel 0.
                right.push_back(buffer.getSample(channels > 1 ? 1 : 0, i));
            }
        }
    }

    static Note on(long time, int note, float velocity = 1.0f)
    {
        return { time, juce::MidiMessage::noteOn(1, note, velocity) };
    }
    static Note off(long time, int note) { return { time, juce::MidiMessage::noteOff(1, note) }; }
    static Note cc(long time, int controller, int value)
    {
        return { time, juce::MidiMessage::controllerEvent(1, controller, value) };
    }
};

// Rising zero crossings of x, with sub-sample interpolation.
inline std::vector<double> risingCrossings(const std::vector<float>& x, long from, long to)
{
    std::vector<double> out;
    // Starts at 1 so x[i - 1] exists; the end is clamped to the data.
    for (long i = std::max(1L, from); i < std::min<long>(to, (long) x.size()); ++i)
    {
        const double a = x[(size_t) i - 1], b = x[(size_t) i];
        if (a <= 0.0 && b > 0.0)
            out.push_back((double) (i - 1) + a / (a - b));
    }
    return out;
}
