// The orvane_host command line: its argument parsing, and one real render
// the way the README's demo command runs it.
#include "HostFixture.h"

#include "host/CommandLine.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace orvane::hosttest
{
namespace
{

// Tests the render tool's command-line parser, its parameter assignments on a loaded instance, its
// MIDI file reader, and finally the built tool run as a child process. words splits a test line
// into arguments on spaces, keeping double-quoted runs together, and is how the parser tests build
// their input. Parser tests check either the Options fields or a refusal with a message. The
// assignment test reuses one instance, so its last check depends on the order of the accepted
// cases.
juce::StringArray words (const char* line)
{
    return juce::StringArray::fromTokens (line, " ", "\"");
}

// Uses both the '--opt value' and '--opt=value' forms (--block=32). --param is repeated to show
// its values are collected in order.
TEST (ToolCommandLine, ParsesRenderOptions)
{
    host::Options o;
    juce::String error;
    ASSERT_TRUE (host::parseCommandLine (words ("render --plugin a.vst3 --out x.wav --rate 96000 --block=32 "
                                                "--seconds 2.5 --channels 1 --bits 32 --vary-blocks "
                                                "--param perf.mode=physiology --param voice.type=@1 "
                                                "--state-in s1 --state-out s2 --midi m.mid"), o, error)) << error;
    EXPECT_EQ (o.command, host::Command::render);
    EXPECT_EQ (o.plugin, "a.vst3");
    EXPECT_EQ (o.out, "x.wav");
    EXPECT_EQ (o.sampleRate, 96000.0);
    EXPECT_EQ (o.blockSize, 32);
    EXPECT_EQ (o.seconds, 2.5);
    EXPECT_EQ (o.channels, 1);
    EXPECT_EQ (o.bits, 32);
    EXPECT_TRUE (o.varyBlocks);
    EXPECT_EQ (o.params, juce::StringArray ({ "perf.mode=physiology", "voice.type=@1" }));
    EXPECT_EQ (o.stateIn, "s1");
    EXPECT_EQ (o.stateOut, "s2");
    EXPECT_EQ (o.midi, "m.mid");
}

// Each line must fail and set a message. The lines cover an unknown command, a missing --plugin or
// --out, numbers that are out of range or not numbers, an unsupported channel count or bit depth,
// an unknown flag, a stray word, an option left without a value, and a bare info.
TEST (ToolCommandLine, RefusesWhatItCannotDo)
{
    const char* bad[] = {
        "play --plugin a.vst3",
        "render --out x.wav",
        "render --plugin a.vst3",
        "render --plugin a.vst3 --out x.wav --rate 0",
        "render --plugin a.vst3 --out x.wav --rate nan",
        "render --plugin a.vst3 --out x.wav --block 0",
        "render --plugin a.vst3 --out x.wav --block 99999999999",
        "render --plugin a.vst3 --out x.wav --seconds -1",
        "render --plugin a.vst3 --out x.wav --channels 3",
        "render --plugin a.vst3 --out x.wav --bits 8",
        "render --plugin a.vst3 --out x.wav --frobnicate",
        "render --plugin a.vst3 --out x.wav stray",
        "render --plugin a.vst3 --out",
        "info",
    };

    for (const auto* line : bad)
    {
        host::Options o;
        juce::String error;
        EXPECT_FALSE (host::parseCommandLine (words (line), o, error)) << line;
        EXPECT_TRUE (error.isNotEmpty()) << line;
    }
}

// An empty line, help and --help all parse successfully into the help command rather than failing
// as errors.
TEST (ToolCommandLine, NoArgumentsOrHelpMeansUsage)
{
    for (const auto* line : { "", "help", "--help" })
    {
        host::Options o;
        juce::String error;
        EXPECT_TRUE (host::parseCommandLine (words (line), o, error)) << line;
        EXPECT_EQ (o.command, host::Command::help);
    }
}

// --param as the tool applies it to a loaded instance: the value shown
// afterwards, or a refusal that names what went wrong.
TEST (ToolParameters, AssignmentsByIdNumberOrNameAndTheirRefusals)
{
    auto instance = loadOrvane();
    ASSERT_NE (instance, nullptr);

    // Accepted forms, as the table shows: choice text in any case, @ with a choice index, a
    // display name instead of the id, and @ with a normalised position for a continuous parameter.
    // Results are compared as shown in the parameter's own format, so -12 appears as -12.00.
    const struct { const char* assignment; const char* id; const char* shown; } accepted[] = {
        { "perf.mode=physiology",                  "perf.mode",           "physiology" },
        { "perf.mode=PERFORM",                     "perf.mode",           "perform" },
        { "voice.type=Anatomical (experimental)",  "voice.type",          "Anatomical (experimental)" },
        { "voice.type=@0",                         "voice.type",          "Whistle" },
        { "perf.sync_division=1/8T",               "perf.sync_division",  "1/8T" },
        { "engine.oversampling=4",                 "engine.oversampling", "4" },
        { "out.master_db=-12",                     "out.master_db",       "-12.00" },
        { "Master=-3.5",                           "out.master_db",       "-3.50" },
        { "oec.freq_hz=@0.5",                      "oec.freq_hz",         "2725.0" },
        { "engine.seed=2147483647",                "engine.seed",         "2147483647" },
        { "perf.polyphony=9",                      "perf.polyphony",      "9" },
        { "anat.on=Off",                           "anat.on",             "Off" },
    };

    // Order matters: perf.mode ends at perform in this loop, and the final check relies on that.
    for (const auto& c : accepted)
    {
        juce::String error;
        EXPECT_TRUE (host::applyAssignment (*instance, c.assignment, error)) << c.assignment << ": " << error;
        auto* p = parameter (*instance, c.id);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getCurrentValueAsText(), c.shown) << c.assignment;
    }

    // By the numeric id a host sees.
    juce::String error;
    // Builds '<numeric id>=120' from the id a VST3 host sees, so assignments must also resolve by
    // that number.
    const auto numeric = juce::String (host::vst3IdForParameterId ("perf.glide_ms")) + "=120";
    EXPECT_TRUE (host::applyAssignment (*instance, numeric, error)) << error;
    EXPECT_EQ (parameter (*instance, "perf.glide_ms")->getCurrentValueAsText(), "120.0");

    // The refusals cover an unknown choice, an out-of-range index, an empty index, an unknown id,
    // an empty id, a missing '=', an empty value, and perf.tempo_sync=On. Each must return false
    // with a message.
    const char* refused[] = { "perf.mode=loud", "voice.type=@2", "voice.type=@", "no.such.id=1", "=1",
                              "perf.mode", "out.master_db=", "perf.tempo_sync=On" };

    for (const auto* assignment : refused)
    {
        juce::String message;
        EXPECT_FALSE (host::applyAssignment (*instance, assignment, message)) << assignment;
        EXPECT_TRUE (message.isNotEmpty()) << assignment;
    }

    // perf.mode=loud and a bare perf.mode were both refused, so perf.mode must keep the perform
    // set in the accepted cases.
    EXPECT_EQ (parameter (*instance, "perf.mode")->getCurrentValueAsText(), "perform") << "a refusal changes nothing";
}

// A MIDI file of two tracks with a tempo change: times come out in seconds
// through the tempo map, tracks merged, meta events gone.
TEST (MidiFileInput, TempoMapAppliedTracksMergedMetaDropped)
{
    juce::MidiMessageSequence tempo, notes;
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);     // 120 bpm
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 960);  // 60 bpm from beat 2
    // At 480 ticks per quarter, ticks 0 and 480 fall under 120 bpm (0.5 s per quarter), giving 0 s
    // and 0.5 s. Tick 960 gives 1.0 s, and tick 1440 adds one quarter at 60 bpm (1 s), giving 2.0
    // s.
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
    notes.addEvent (juce::MidiMessage::noteOff (1, 60), 480);
    notes.addEvent (juce::MidiMessage::noteOn (2, 64, 0.5f), 960);
    notes.addEvent (juce::MidiMessage::noteOff (2, 64), 1440);

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (tempo);
    midi.addTrack (notes);

    const auto file = juce::File (ORVANE_TEST_OUTPUT_DIR).getChildFile ("tempo_change.mid");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // Removes any file left from an earlier run, so a failed write cannot leave stale data that
    // still passes.
    file.deleteFile();
    {
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (midi.writeTo (stream));
    }

    host::Phrase phrase;
    juce::String error;
    ASSERT_TRUE (host::readMidiFile (file, phrase, error)) << error;
    // Four events, not six: the two tempo meta events must be dropped after the tracks are merged.
    ASSERT_EQ (phrase.events.getNumEvents(), 4);

    const double expectedSeconds[] = { 0.0, 0.5, 1.0, 2.0 };

    for (int i = 0; i < 4; ++i)
    {
        const auto& message = phrase.events.getEventPointer (i)->message;
        EXPECT_FALSE (message.isMetaEvent());
        EXPECT_NEAR (message.getTimeStamp(), expectedSeconds[i], 1.0e-9) << i;
    }

    // The phrase length is the last event's time, 2.0 s.
    EXPECT_NEAR (phrase.lengthSeconds, 2.0, 1.0e-9);

    host::Phrase unread;
    EXPECT_FALSE (host::readMidiFile (file.getSiblingFile ("missing.mid"), unread, error));
    // Reading must also fail for a missing file and for a file that exists but is not MIDI (the
    // plug-in's shared library).
    EXPECT_FALSE (host::readMidiFile (juce::File (ORVANE_TEST_BUNDLE).getChildFile ("Contents/x86_64-linux/Orvane.so"),
                                      unread, error));
}

// The README's demo: render through the built tool, read the WAV back.
TEST (ToolRun, RendersAWavOfTheAskedLengthAndSavesState)
{
    const auto dir = juce::File (ORVANE_TEST_OUTPUT_DIR).getChildFile ("tool_run");
    // Starts from an empty directory, so an old WAV or state file cannot satisfy the checks.
    dir.deleteRecursively();
    ASSERT_TRUE (dir.createDirectory());
    const auto wav = dir.getChildFile ("demo.wav");
    const auto state = dir.getChildFile ("demo.state");

    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { ORVANE_TEST_TOOL, "render", "--plugin", bundlePath(),
                                                 "--out", wav.getFullPathName(), "--seconds", "0.75",
                                                 "--rate", "44100", "--param", "out.master_db=-12",
                                                 "--state-out", state.getFullPathName() }));
    // Reads the output until the process closes it, then waits up to 60 s for the exit. The output
    // is printed with any failure below.
    const auto output = tool.readAllProcessOutput();
    ASSERT_TRUE (tool.waitForProcessToFinish (60000));
    ASSERT_EQ (tool.getExitCode(), 0u) << output;

    juce::WavAudioFormat format;
    // Passing true hands ownership of the input stream to the reader.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr) << output;
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    // 0.75 s at 44100 Hz is 33075 samples. Two channels and 24 bits are what the tool wrote here,
    // with --channels and --bits not given.
    EXPECT_EQ (reader->lengthInSamples, 33075);
    EXPECT_EQ (reader->bitsPerSample, 24u);

    juce::MemoryBlock saved;
    ASSERT_TRUE (state.loadFileAsData (saved));
    auto xml = host::pluginXmlFromHostState (saved);
    ASSERT_NE (xml, nullptr);
    auto* master = xml->getChildByAttribute ("id", "out.master_db");
    ASSERT_NE (master, nullptr);
    // The state file written by --state-out must carry the -12 dB assignment.
    EXPECT_NEAR (master->getDoubleAttribute ("value"), -12.0, 1.0e-4);
}

} // namespace
} // namespace orvane::hosttest
