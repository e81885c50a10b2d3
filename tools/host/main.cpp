#include "host/Commands.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    orvane::host::Options options;
    juce::String error;

    if (! orvane::host::parseCommandLine (args, options, error))
    {
        std::cerr << "orvane_host: " << error << "\n\n" << orvane::host::usageText();
        return 2;
    }

    // The framework's VST3 hosting needs a message manager; this thread is its
    // message thread. No window is ever opened.
    juce::ScopedJuceInitialiser_GUI framework;
    return orvane::host::runCommand (options);
}
