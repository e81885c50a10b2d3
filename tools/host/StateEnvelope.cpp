/*
 * Converts between a VST3 host's saved-state blob and the plug-in's own state by peeling or adding
 * layers. The layers are the host's XML envelope with a base64 component stream, the wrapper's
 * trailer after the plug-in's state, and the framework's XML-in-binary form of the plug-in's XML.
 * Reading runs componentStreamFromHostState, then pluginStateFromComponentStream, then an XML
 * decode. Writing wraps bytes in a fresh envelope that holds only the component child.
 */
#include "StateEnvelope.h"

#include <cstring>

namespace orvane::host
{

namespace
{
constexpr const char* kHostRoot = "VST3PluginState";
constexpr const char* kComponentTag = "IComponent";
constexpr const char* kPrivateDataMagic = "JUCEPrivateData";
} // namespace

juce::MemoryBlock componentStreamFromHostState (const juce::MemoryBlock& hostState)
{
    auto root = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));

    // Any layer that fails to decode gives an empty block, which pluginXmlFromHostState treats as
    // no state.
    if (root == nullptr)
        return {};

    auto* component = root->getChildByName (kComponentTag);

    if (component == nullptr)
        return {};

    juce::MemoryBlock stream;

    if (! stream.fromBase64Encoding (component->getAllSubText()))
        return {};

    return stream;
}

juce::MemoryBlock hostStateFromComponentStream (const juce::MemoryBlock& componentStream)
{
    juce::XmlElement root (kHostRoot);
    root.createNewChildElement (kComponentTag)->addTextElement (componentStream.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (root, hostState);
    return hostState;
}

juce::MemoryBlock pluginStateFromComponentStream (const juce::MemoryBlock& componentStream)
{
    const auto magicSize = std::strlen (kPrivateDataMagic);
    const auto size = componentStream.getSize();
    const auto* bytes = static_cast<const char*> (componentStream.getData());

    // Trailer: [state][int64 0][private data][int64 private size]["JUCEPrivateData"]
    if (size < magicSize + 2 * sizeof (juce::uint64)
        || std::memcmp (bytes + size - magicSize, kPrivateDataMagic, magicSize) != 0)
        return componentStream;

    // The private size sits just before the magic text and is stored little-endian.
    juce::uint64 privateSize = 0;
    std::memcpy (&privateSize, bytes + size - magicSize - sizeof (juce::uint64), sizeof (privateSize));
    privateSize = juce::ByteOrder::swapIfBigEndian (privateSize);
    // Example: a private size of 1 gives 15 + 16 + 1 = 32 trailing bytes removed.
    const auto trailer = magicSize + 2 * sizeof (juce::uint64) + privateSize;

    // Checking privateSize on its own catches sizes so large that the sum above wraps around;
    // either failure leaves the stream as it was.
    if (privateSize > size || trailer > size)
        return componentStream;

    return juce::MemoryBlock (bytes, size - trailer);
}

std::unique_ptr<juce::XmlElement> pluginXmlFromHostState (const juce::MemoryBlock& hostState)
{
    const auto stream = componentStreamFromHostState (hostState);

    if (stream.isEmpty())
        return nullptr;

    const auto pluginState = pluginStateFromComponentStream (stream);
    return juce::AudioProcessor::getXmlFromBinary (pluginState.getData(), static_cast<int> (pluginState.getSize()));
}

juce::MemoryBlock hostStateFromPluginXml (const juce::XmlElement& pluginXml)
{
    juce::MemoryBlock pluginState;
    juce::AudioProcessor::copyXmlToBinary (pluginXml, pluginState);
    return hostStateFromComponentStream (pluginState);
}

juce::MemoryBlock hostStateFromRawPluginBytes (const void* data, size_t size)
{
    return hostStateFromComponentStream (juce::MemoryBlock (data, size));
}

juce::MemoryBlock saveState (juce::AudioProcessor& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return state;
}

void restoreState (juce::AudioProcessor& instance, const juce::MemoryBlock& hostState)
{
    instance.setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
}

} // namespace orvane::host
