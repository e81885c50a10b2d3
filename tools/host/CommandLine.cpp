/*
 * Turns the words after the program name into an Options value: the first word picks the command,
 * and each later word is an option written as --name value or --name=value. parseCommandLine
 * splits each word, decides whether the next word is its value, and hands the pair to parseOption.
 * parseOption checks ranges through parseNumber and parseInteger and stores the result. Options is
 * reset first, so fields never named keep their defaults. The required --plugin and --out are
 * checked only after every option has been read.
 */
#include "CommandLine.h"

#include <cmath>

namespace orvane::host
{

namespace
{
// True when the trimmed text is a finite number within [low, high]; `value` is written even when
// the range check then fails. The character filter refuses words such as "fast" before conversion,
// and a huge exponent such as "1e999" converts to infinity, which std::isfinite refuses.
bool parseNumber (const juce::String& text, double low, double high, double& value)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.eE+-"))
        return false;

    value = trimmed.getDoubleValue();
    return std::isfinite (value) && value >= low && value <= high;
}

bool parseInteger (const juce::String& text, int low, int high, int& value)
{
    const auto trimmed = text.trim();

    // Nine digits always fit in an int, so getIntValue cannot overflow. A sign is refused by the
    // filter, so "-1" fails here rather than at the range check.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") || trimmed.length() > 9)
        return false;

    value = trimmed.getIntValue();
    return value >= low && value <= high;
}

// Matching is exact and case-sensitive; "help", "--help" and "-h" all select help.
bool parseCommand (const juce::String& word, Command& command)
{
    if (word == "info")   { command = Command::info;   return true; }
    if (word == "render") { command = Command::render; return true; }
    if (word == "state")  { command = Command::state;  return true; }
    if (word == "help" || word == "--help" || word == "-h") { command = Command::help; return true; }
    return false;
}

// One option and its value (if it takes one). False with a message on error.
bool parseOption (const juce::String& name, const juce::String* value, Options& o, juce::String& error)
{
    // Every option that stores a value calls this before touching *value, which is null when the
    // option was the last word.
    auto needValue = [&]() -> bool
    {
        if (value == nullptr)
            error = name + " needs a value";
        return value != nullptr;
    };

    // Only reached after needValue succeeded, so *value is present. It always yields false, so it
    // can close an || chain.
    auto badValue = [&] (const juce::String& expected)
    {
        error = name + " expects " + expected + ", got \"" + *value + "\"";
        return false;
    };

    if (name == "--plugin")    { if (! needValue()) return false; o.plugin = *value;   return true; }
    if (name == "--out")       { if (! needValue()) return false; o.out = *value;      return true; }
    if (name == "--midi")      { if (! needValue()) return false; o.midi = *value;     return true; }
    if (name == "--state-in")  { if (! needValue()) return false; o.stateIn = *value;  return true; }
    if (name == "--state-out") { if (! needValue()) return false; o.stateOut = *value; return true; }
    if (name == "--param")     { if (! needValue()) return false; o.params.add (*value); return true; }

    // Each numeric option reads the same way: a value must exist and parse within range, or
    // badValue records the expected form and the result is false.
    if (name == "--rate")
        return needValue() && (parseNumber (*value, 8000.0, 384000.0, o.sampleRate) || badValue ("a rate from 8000 to 384000 Hz"));
    if (name == "--block")
        return needValue() && (parseInteger (*value, 1, 65536, o.blockSize) || badValue ("a block size from 1 to 65536"));
    if (name == "--seconds")
        return needValue() && (parseNumber (*value, 0.001, 3600.0, o.seconds) || badValue ("seconds from 0.001 to 3600"));
    if (name == "--channels")
        return needValue() && (parseInteger (*value, 1, 2, o.channels) || badValue ("1 or 2"));
    if (name == "--bpm")
        return needValue() && (parseNumber (*value, 1.0, 999.0, o.bpm) || badValue ("a tempo from 1 to 999 bpm"));
    // The range 16..32 alone would accept 20; the second test keeps only the three formats, so
    // "20" reaches badValue.
    if (name == "--bits")
        return needValue() && ((parseInteger (*value, 16, 32, o.bits) && (o.bits == 16 || o.bits == 24 || o.bits == 32))
                               || badValue ("16, 24 or 32"));

    // Flags store true and never read `value`.
    if (name == "--vary-blocks") { o.varyBlocks = true;    return true; }
    if (name == "--all")         { o.allParameters = true; return true; }
    if (name == "--print")       { o.print = true;         return true; }

    error = "unknown option " + name;
    return false;
}

// Every name other than the three flags counts as taking a value, unknown names included, so an
// unknown option also consumes the following word before parseOption reports it.
bool takesValue (const juce::String& name)
{
    return name != "--vary-blocks" && name != "--all" && name != "--print";
}
} // namespace

// Stops at the first error, so `error` holds one message and `options` may be partly filled.
bool parseCommandLine (const juce::StringArray& args, Options& options, juce::String& error)
{
    // Resetting first makes a reused Options start again from the defaults in CommandLine.h.
    options = Options();

    // No words at all leave the default help command and no error.
    if (args.isEmpty())
        return true; // help

    if (! parseCommand (args[0], options.command))
    {
        error = "unknown command \"" + args[0] + "\"";
        return false;
    }

    for (int i = 1; i < args.size(); ++i)
    {
        auto name = args[i];
        juce::String inlineValue;
        // Only a word starting with "--" with '=' after at least one name character is split:
        // "--rate=44100" gives name "--rate" and value "44100", while "--=x" has equals at 2,
        // stays whole and is reported as an unknown option.
        const int equals = name.indexOfChar ('=');

        // --name=value is accepted as well as --name value.
        if (name.startsWith ("--") && equals > 2)
        {
            inlineValue = name.substring (equals + 1);
            name = name.substring (0, equals);
        }

        if (! name.startsWith ("--"))
        {
            error = "unexpected argument \"" + name + "\"";
            return false;
        }

        const juce::String* value = nullptr;

        // An inline value comes first. Otherwise an option that takes a value consumes the next
        // word whatever it looks like, so "--out --print" stores "--print" as the path. With no
        // word left, value stays null and needValue reports it.
        if (equals > 2)
            value = &inlineValue;
        else if (takesValue (name) && i + 1 < args.size())
            value = &args.getReference (++i);

        if (! parseOption (name, value, options, error))
            return false;
    }

    // Help returns before the required-option checks, but options after it were still parsed and
    // can still fail.
    if (options.command == Command::help)
        return true;

    if (options.plugin.isEmpty())
    {
        error = "--plugin <bundle.vst3> is required";
        return false;
    }

    // Only render insists on --out; info and state accept its absence.
    if (options.command == Command::render && options.out.isEmpty())
    {
        error = "render needs --out <file.wav>";
        return false;
    }

    return true;
}

// A raw string literal, so its line breaks and spacing print exactly as written; the ranges it
// states are the ones parseOption checks.
juce::String usageText()
{
    return R"(orvane_host: a command-line VST3 host for Orvane

usage:
  orvane_host info   --plugin <bundle.vst3> [--all]
  orvane_host render --plugin <bundle.vst3> --out <file.wav> [options]
  orvane_host state  --plugin <bundle.vst3> [--state-in <file>] [--param id=value ...]
                     [--out <file>] [--print]

info      the plug-in's description and its parameters (--all adds the
          framework's hidden MIDI-controller parameters)
render    plays MIDI into the plug-in and writes the output as a WAV
state     loads the plug-in, applies --state-in and --param, then saves the
          state to --out and/or prints the plug-in's own XML (--print)

render options:
  --rate <Hz>          sample rate (default 48000)
  --block <n>          block size (default 512)
  --vary-blocks        vary block sizes from 0 to --block, in a fixed order
  --seconds <s>        length (default: the MIDI's length plus 2 s)
  --midi <file.mid>    play a standard MIDI file instead of the built-in phrase
  --channels <1|2>     mono or stereo output (default 2)
  --bits <16|24|32>    WAV sample format, 32 = float (default 24)
  --bpm <tempo>        a playing transport at this tempo, from beat 0 at the
                       start (default: no transport)
  --state-in <file>    restore a state saved by this tool before rendering
  --state-out <file>   save the state after rendering
  --param id=value     set a parameter before rendering (repeatable); id is
                       the dotted id (perf.mode), the numeric VST3 id or the
                       name; value is text as the plug-in shows it
                       ("physiology", "0.25", "On"), or @x for a normalised
                       position x in 0..1

exit status: 0 done, 1 failed, 2 bad arguments, 3 the output held samples
that are not finite or beyond +-1
)";
}

} // namespace orvane::host
