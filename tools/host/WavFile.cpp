/*
 * Checks the bit depth, makes the parent folder, writes the whole buffer through the framework's
 * WAV writer, and reports each failure as text.
 */
#include "WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace orvane::host
{

bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample,
               const juce::File& file, juce::String& error)
{
    if (bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
    {
        error = "bits per sample must be 16, 24 or 32";
        return false;
    }

    if (! file.getParentDirectory().createDirectory())
    {
        error = "cannot create " + file.getParentDirectory().getFullPathName();
        return false;
    }

    // The old file is removed first so the new data does not follow an existing file's bytes.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()),
                             bitsPerSample, {}, 0));

    if (writer == nullptr)
    {
        error = "the WAV writer refused " + juce::String (audio.getNumChannels()) + " channels at "
              + juce::String (sampleRate) + " Hz";
        return false;
    }

    // Until here the unique_ptr still deletes the stream on the failure path above.
    stream.release(); // the writer owns the stream now

    // The writer finishes the file when it is destroyed at the end of the function.
    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
    {
        error = "writing " + file.getFullPathName() + " failed";
        return false;
    }

    return true;
}

} // namespace orvane::host
