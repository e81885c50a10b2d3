/*
 * Carries out a parsed command: runCommand dispatches to runInfo, runRender or runState, each of
 * which loads the plug-in, does its work and returns the exit status, while help prints the usage
 * text. Errors are written to standard error by fail or complain. Callers that get null or false
 * back pass on kFailed without printing a second message. Render and state both restore --state-in
 * before applying each --param in order, so assignments override the restored state. Paths from
 * the command line are resolved against the current working directory.
 */
#include "Commands.h"

#include "host/MidiPhrase.h"
#include "host/ParameterIds.h"
#include "host/PluginLoader.h"
#include "host/ProgramList.h"
#include "host/Renderer.h"
#include "host/StateEnvelope.h"
#include "host/WavFile.h"

#include <iostream>

namespace orvane::host
{

namespace
{
// Exit statuses used here: 1 for any failure, and 3 when the rendered audio holds samples that are
// not finite or beyond +-1. Success returns 0 directly.
constexpr int kFailed = 1;
constexpr int kBadOutput = 3;

// Writes the message to standard error after the tool's name and returns kFailed, so `return fail
// (...)` both reports the error and sets the status.
int fail (const juce::String& message)
{
    std::cerr << "orvane_host: " << message << std::endl;
    return kFailed;
}

// The same report for functions that return bool instead of a status.
bool complain (const juce::String& message)
{
    fail (message);
    return false;
}

juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// One row of the info table, padded to line up with the header printed in runInfo. It holds the
// index, the numeric VST3 id (4294967295 when the parameter has none), name, label, the default as
// a normalised value to four places, and that default as the plug-in's text.
juce::String parameterLine (int index, juce::AudioProcessorParameter& p)
{
    const auto vst3Id = vst3IdOf (p);
    return juce::String (index).paddedLeft (' ', 4) + "  "
         + juce::String (vst3Id).paddedLeft (' ', 10) + "  "
         + p.getName (128).paddedRight (' ', 24) + "  "
         + p.getLabel().paddedRight (' ', 6) + "  "
         + juce::String (p.getDefaultValue(), 4).paddedLeft (' ', 7) + "  "
         + p.getText (p.getDefaultValue(), 128)
         + (p.isAutomatable() ? "" : "  (not automatable)");
}

// 1 ("Finch"): the first program list as a host reads it.
juce::String programsForPeople (juce::AudioPluginInstance& instance)
{
    const auto programs = readProgramList (instance);

    // found is false when the instance is not VST3 or exposes no program list, and that prints
    // "none".
    if (! programs.found)
        return "none";

    juce::StringArray quoted;

    for (const auto& name : programs.names)
        quoted.add (name.quoted());

    return juce::String (programs.names.size()) + " (" + quoted.joinIntoString (", ") + ")";
}

// Restores --state-in, then applies every --param. False after reporting.
bool applyStateAndParameters (const Options& options, juce::AudioPluginInstance& instance)
{
    // An empty --state-in skips restoring; a file that cannot be read stops the command before any
    // parameter is touched.
    if (options.stateIn.isNotEmpty())
    {
        juce::MemoryBlock state;

        if (! fileFromArgument (options.stateIn).loadFileAsData (state))
            return complain ("cannot read " + options.stateIn);

        restoreState (instance, state);
    }

    // Assignments run in command-line order, so a later --param for the same parameter wins, and
    // the first bad one stops the rest.
    for (const auto& assignment : options.params)
    {
        juce::String error;

        if (! applyAssignment (instance, assignment, error))
            return complain (error);
    }

    return true;
}

bool writeState (juce::AudioPluginInstance& instance, const juce::String& path)
{
    // The saved bytes are written as they are, replacing any existing file; the size printed
    // afterwards is the size of those bytes.
    const auto state = saveState (instance);

    if (! fileFromArgument (path).replaceWithData (state.getData(), state.getSize()))
        return complain ("cannot write " + path);

    std::cout << "saved state: " << path << " (" << state.getSize() << " bytes)" << std::endl;
    return true;
}

// Reports the failure itself, so callers that see null just return kFailed.
std::unique_ptr<juce::AudioPluginInstance> load (const Options& options, double rate, int block)
{
    PluginLoader loader;
    juce::String error;
    auto instance = loader.load (options.plugin, rate, block, error);

    if (instance == nullptr)
        fail (error);

    return instance;
}

int runInfo (const Options& options)
{
    PluginLoader loader;
    juce::PluginDescription description;
    juce::String error;

    if (! loader.describe (options.plugin, description, error))
        return fail (error);

    // This overload scans the bundle again before instantiating. The instance is created at a
    // fixed 48000 Hz and 512 samples, as runState also does.
    auto instance = loader.load (options.plugin, 48000.0, 512, error);

    if (instance == nullptr)
        return fail (error);

    std::cout << describeForPeople (description) << "\n"
              << "MIDI in: " << (instance->acceptsMidi() ? "yes" : "no") << "\n"
              << "MIDI out: " << (instance->producesMidi() ? "yes" : "no") << "\n"
              << "tail: " << instance->getTailLengthSeconds() << " s\n"
              << "programs: " << programsForPeople (*instance) << "\n";

    const auto& parameters = instance->getParameters();
    int hidden = 0;
    std::cout << "parameters: " << parameters.size() << "\n"
              << "   #     VST3 id  name                      label   default  text\n";

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* p = parameters[i];

        // Without --all, parameters that are not automatable are counted rather than printed. Each
        // row keeps the parameter's position in the full list, so gaps in the index show where
        // rows were hidden.
        if (! options.allParameters && ! p->isAutomatable())
        {
            ++hidden;
            continue;
        }

        std::cout << parameterLine (i, *p) << "\n";
    }

    if (hidden > 0)
        std::cout << "(" << hidden << " parameters that are not automatable not shown; --all shows them)\n";

    std::cout << std::flush;
    return 0;
}

// The MIDI is read before the plug-in is loaded, so a bad file fails without instantiating
// anything.
int runRender (const Options& options)
{
    Phrase phrase;

    if (options.midi.isNotEmpty())
    {
        juce::String error;

        if (! readMidiFile (fileFromArgument (options.midi), phrase, error))
            return fail (error);
    }
    else
    {
        phrase = makeDemoPhrase();
    }

    auto instance = load (options, options.sampleRate, options.blockSize);

    if (instance == nullptr || ! applyStateAndParameters (options, *instance))
        return kFailed;

    // With no --seconds, the length is the phrase plus two seconds of tail. The demo phrase's last
    // note-off is at 6.0 s, which gives 8 s; at 48000 Hz that rounds to 384000 samples.
    const double seconds = options.seconds > 0.0 ? options.seconds : phrase.lengthSeconds + 2.0;
    const auto numSamples = static_cast<juce::int64> (std::llround (seconds * options.sampleRate));

    RenderSettings settings;
    settings.sampleRate = options.sampleRate;
    settings.blockSize = options.blockSize;
    settings.varyBlockSizes = options.varyBlocks;
    settings.numChannels = options.channels;
    settings.bpm = options.bpm;

    juce::AudioBuffer<float> audio;
    juce::String error;

    if (! renderPhrase (*instance, phrase, numSamples, settings, audio, error))
        return fail (error);

    if (! writeWav (audio, options.sampleRate, options.bits, fileFromArgument (options.out), error))
        return fail (error);

    // State is saved only after the WAV is written, so it records the plug-in as it was after
    // rendering.
    if (options.stateOut.isNotEmpty() && ! writeState (*instance, options.stateOut))
        return kFailed;

    // The summary and the bad-sample check come last, so a status of 3 still leaves the WAV and
    // state files on disk.
    const auto stats = measure (audio);
    std::cout << "wrote " << options.out << ": " << juce::String (seconds, 2) << " s, "
              << options.sampleRate << " Hz, " << audio.getNumChannels() << " channel(s), "
              << options.bits << "-bit; ";

    // A peak of exactly zero prints "silent"; for any other peak, -200 dB is the floor
    // gainToDecibels returns for vanishing levels.
    if (stats.peak > 0.0f)
        std::cout << "peak " << juce::String (juce::Decibels::gainToDecibels (stats.peak, -200.0f), 1)
                  << " dBFS, rms " << juce::String (juce::Decibels::gainToDecibels (static_cast<float> (stats.rms), -200.0f), 1)
                  << " dBFS" << std::endl;
    else
        std::cout << "silent" << std::endl;

    if (stats.nonFinite > 0 || stats.beyondOne > 0)
    {
        std::cerr << "orvane_host: the output holds " << stats.nonFinite << " samples that are not finite and "
                  << stats.beyondOne << " beyond +-1" << std::endl;
        return kBadOutput;
    }

    return 0;
}

int runState (const Options& options)
{
    // Loaded at fixed settings because the state command processes no audio.
    auto instance = load (options, 48000.0, 512);

    if (instance == nullptr || ! applyStateAndParameters (options, *instance))
        return kFailed;

    if (options.out.isNotEmpty() && ! writeState (*instance, options.out))
        return kFailed;

    // Prints with --print, or by default when no --out was given, so "state --plugin x" alone
    // shows the XML. With both options, the state is saved a second time for printing.
    if (options.print || options.out.isEmpty())
    {
        // Null when the saved bytes are not the framework's XML envelope; any --out file has
        // already been written by then.
        auto xml = pluginXmlFromHostState (saveState (*instance));

        if (xml == nullptr)
            return fail ("the plug-in's state is not XML in the framework's envelope");

        std::cout << xml->toString() << std::flush;
    }

    return 0;
}
} // namespace

int runCommand (const Options& options)
{
    switch (options.command)
    {
        case Command::info:   return runInfo (options);
        case Command::render: return runRender (options);
        case Command::state:  return runState (options);
        // help breaks out of the switch to print the usage text with status 0.
        case Command::help:   break;
    }

    std::cout << usageText();
    return 0;
}

} // namespace orvane::host
