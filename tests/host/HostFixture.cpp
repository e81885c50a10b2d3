/*
 * Gives host tests a shared way to load the built bundle through the host loader, reach parameters
 * by dotted id, set them as automation would, and save rendered audio as WAV files under the build
 * tree.
 */
#include "HostFixture.h"

#include "host/WavFile.h"

namespace orvane::hosttest
{

juce::String bundlePath()
{
    return ORVANE_TEST_BUNDLE;
}

std::unique_ptr<juce::AudioPluginInstance> loadOrvane (double sampleRate, int blockSize)
{
    host::PluginLoader loader;
    juce::String error;
    // Scan the bundle once per run; every test still gets a fresh instance.
    static juce::PluginDescription description;

    // The static description stays empty until a scan succeeds, so later calls skip the scan; a
    // failed scan leaves it empty and the next test retries.
    if (description.name.isEmpty() && ! loader.describe (bundlePath(), description, error))
    {
        ADD_FAILURE() << "scanning " << bundlePath() << ": " << error;
        return nullptr;
    }

    auto instance = loader.load (description, sampleRate, blockSize, error);
    // EXPECT rather than ASSERT lets the function still return the null instance, which callers
    // then check themselves.
    EXPECT_NE (instance, nullptr) << "loading " << bundlePath() << ": " << error;
    return instance;
}

juce::AudioProcessorParameter* parameter (juce::AudioProcessor& instance, const char* id)
{
    auto* found = host::findParameter (instance, id);
    EXPECT_NE (found, nullptr) << "no hosted parameter for id " << id;
    return found;
}

void setNormalised (juce::AudioProcessor& instance, const char* id, float normalised)
{
    if (auto* p = parameter (instance, id))
        p->setValueNotifyingHost (normalised);
}

juce::String writeEvidence (const juce::String& name, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const auto file = juce::File (ORVANE_TEST_OUTPUT_DIR).getChildFile (name + ".wav");
    juce::String error;

    // On failure the returned text gives the reason instead of a path, so a test that streams it
    // into its failure message still reads sensibly.
    if (! host::writeWav (audio, sampleRate, 32, file, error))
        return "(evidence not written: " + error + ")";

    return file.getFullPathName();
}

} // namespace orvane::hosttest
