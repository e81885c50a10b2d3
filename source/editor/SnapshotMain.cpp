// orvane_snapshot: writes a PNG of the editor as a host would show it.
//
//   orvane_snapshot <out.png> [--singing] [--scale S] [--set id=value]...
//
// --singing plays the note D5 into the processor for three seconds first, so
// the pen trace and the throat show the song; --scale is the display scale
// (default 1: a 1440 x 960 picture); --set gives a parameter a plain value
// before anything else (e.g. --set anat.size=2). Fig. 1's bird is shown
// fitted into its box, where the animation leaves it. Exit status: 0
// written, 1 not written, 2 bad arguments or an unknown parameter, 3 written
// but the processor sang nothing.

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "PlateState.h"
#include "Snapshot.h"

#include <iostream>
#include <memory>
#include <utility>
#include <vector>

namespace
{
struct Options
{
    juce::File out;
    bool singing = false;
    float scale = 1.0f;
    std::vector<std::pair<juce::String, float>> settings;
};

bool parse(int argc, char* argv[], Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        if (arg == "--singing")
            options.singing = true;
        else if (arg == "--scale" && i + 1 < argc)
            options.scale = juce::String(argv[++i]).getFloatValue();
        else if (arg == "--set" && i + 1 < argc && juce::String(argv[i + 1]).containsChar('='))
        {
            const juce::String setting(argv[++i]);
            options.settings.emplace_back(setting.upToFirstOccurrenceOf("=", false, false),
                                          setting.fromFirstOccurrenceOf("=", false, false).getFloatValue());
        }
        else if (!arg.startsWith("--") && options.out == juce::File())
            options.out = juce::File::getCurrentWorkingDirectory().getChildFile(arg);
        else
            return false;
    }
    return options.out != juce::File() && options.scale >= 0.25f && options.scale <= 4.0f;
}

bool applySettings(OrvaneAudioProcessor& processor, const std::vector<std::pair<juce::String, float>>& settings)
{
    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.getParameterTree().getParameter(id);
        if (parameter == nullptr)
        {
            std::cerr << "orvane_snapshot: no parameter " << id << "\n";
            return false;
        }
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }
    return true;
}

void sing(OrvaneAudioProcessor& processor)
{
    constexpr double sampleRate = 48000.0;
    constexpr int block = 256;
    processor.setPlayConfigDetails(0, 2, sampleRate, block);
    processor.prepareToPlay(sampleRate, block);
    juce::AudioBuffer<float> audio(2, block);
    const int blocks = static_cast<int>(3.0 * sampleRate / block);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 74, static_cast<juce::uint8>(100)), 0);
        audio.clear();
        processor.processBlock(audio, midi);
    }
}
} // namespace

int main(int argc, char* argv[])
{
    Options options;
    if (!parse(argc, argv, options))
    {
        std::cerr << "usage: orvane_snapshot <out.png> [--singing] [--scale S] [--set id=value]...\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI gui;
    auto processor = std::make_unique<OrvaneAudioProcessor>();
    if (!applySettings(*processor, options.settings))
        return 2;
    if (options.singing)
        sing(*processor);

    int status = 0;
    {
        OrvaneAudioProcessorEditor editor(*processor);
        if (options.singing && !orvane::ui::poseSingingFromFeed(editor.page()))
        {
            std::cerr << "orvane_snapshot: the processor sang nothing into the plate feed\n";
            status = 3; // the picture is still written, but it is not the one asked for
        }
        editor.page().state().settleFit();
        if (!orvane::ui::writePng(orvane::ui::renderComponent(editor, options.scale), options.out))
        {
            std::cerr << "orvane_snapshot: could not write " << options.out.getFullPathName() << "\n";
            status = 1;
        }
        else
            std::cout << options.out.getFullPathName() << "\n";
    }
    processor->releaseResources();
    return status;
}
