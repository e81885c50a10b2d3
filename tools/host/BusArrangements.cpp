#include "BusArrangements.h"

// The SDK's own headers shadow names; they are not ours to change.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wshadow-field", "-Wnon-virtual-dtor")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/vstspeaker.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace orvane::host
{

namespace
{
namespace Vst = Steinberg::Vst;

Vst::SpeakerArrangement toVst (Speakers kind)
{
    switch (kind)
    {
        case Speakers::none:        return Vst::SpeakerArr::kEmpty;
        case Speakers::mono:         return Vst::SpeakerArr::kMono;
        case Speakers::stereo:       return Vst::SpeakerArr::kStereo;
        case Speakers::surround51: return Vst::SpeakerArr::k51;
    }

    return Vst::SpeakerArr::kEmpty;
}

struct ComponentFinder : juce::ExtensionsVisitor
{
    void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    Vst::IComponent* component = nullptr;
};

bool reportsArrangements (Vst::IComponent& component, Vst::IAudioProcessor& processor, Vst::BusDirection direction,
                          const std::vector<Vst::SpeakerArrangement>& wanted)
{
    if (component.getBusCount (Vst::kAudio, direction) < static_cast<Steinberg::int32> (wanted.size()))
        return false;

    for (size_t i = 0; i < wanted.size(); ++i)
    {
        // A bus without channels is reported with its last real layout.
        if (wanted[i] == Vst::SpeakerArr::kEmpty)
            continue;

        Vst::SpeakerArrangement actual = Vst::SpeakerArr::kEmpty;

        if (processor.getBusArrangement (direction, static_cast<Steinberg::int32> (i), actual) != Steinberg::kResultTrue
            || actual != wanted[i])
            return false;
    }

    return true;
}

std::vector<Vst::SpeakerArrangement> toVst (const std::vector<Speakers>& kinds)
{
    std::vector<Vst::SpeakerArrangement> result;

    for (auto kind : kinds)
        result.push_back (toVst (kind));

    return result;
}
} // namespace

bool pluginAcceptsArrangement (juce::AudioPluginInstance& instance,
                               const std::vector<Speakers>& inputs,
                               const std::vector<Speakers>& outputs)
{
    ComponentFinder finder;
    instance.getExtensions (finder);

    if (finder.component == nullptr)
        return false;

    Vst::IAudioProcessor* processor = nullptr;

    if (finder.component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor))
            != Steinberg::kResultOk
        || processor == nullptr)
        return false;

    auto ins = toVst (inputs);
    auto outs = toVst (outputs);
    // Some plug-ins crash on null arrays even with a count of zero.
    Vst::SpeakerArrangement none = Vst::SpeakerArr::kEmpty;
    const auto answer = processor->setBusArrangements (ins.empty() ? &none : ins.data(), static_cast<Steinberg::int32> (ins.size()),
                                                       outs.empty() ? &none : outs.data(), static_cast<Steinberg::int32> (outs.size()));

    // A plug-in may answer yes without applying the request (the framework's
    // wrapper does so for buses it does not have), so check what it now
    // reports, as a careful host does.
    const bool accepted = answer == Steinberg::kResultTrue
                       && reportsArrangements (*finder.component, *processor, Vst::kInput, ins)
                       && reportsArrangements (*finder.component, *processor, Vst::kOutput, outs);

    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    processor->setBusArrangements (&none, 0, &stereo, 1);
    processor->release();
    return accepted;
}

} // namespace orvane::host
