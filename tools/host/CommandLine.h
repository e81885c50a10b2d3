#pragma once

#include <juce_core/juce_core.h>

namespace orvane::host
{

enum class Command { help, info, render, state };

struct Options
{
    Command command = Command::help;
    juce::String plugin;          // path of the .vst3 bundle
    juce::String out;             // render: the WAV; state: the state file
    juce::String midi;            // render: a standard MIDI file instead of the built-in phrase
    juce::String stateIn;         // restored before parameters are set
    juce::String stateOut;        // render: saved after rendering
    juce::StringArray params;     // "id=value", applied in order
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool varyBlocks = false;
    double seconds = 0.0;         // 0: the MIDI's length plus two seconds of tail
    int channels = 2;
    int bits = 24;
    double bpm = 0.0;             // render: a playing transport at this tempo; 0: no transport
    bool allParameters = false;   // info: also the hidden MIDI-controller parameters
    bool print = false;           // state: print the plug-in's XML
};

// Parses the arguments after the program name. False and a message when they
// do not make a valid command; `help` needs no other option.
bool parseCommandLine (const juce::StringArray& args, Options& options, juce::String& error);

juce::String usageText();

} // namespace orvane::host
