/*
 * Reads the first VST3 program list of a hosted instance. A visitor obtains the plug-in's
 * IComponent, which is queried for IUnitInfo. The name of list 0 and each of its program names are
 * then converted from the SDK's fixed UTF-16 arrays.
 */
#include "ProgramList.h"

// The SDK headers are compiled with these warnings switched off.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow", "-Wconversion", "-Wsign-conversion",
                                     "-Wunused-parameter", "-Wextra-semi", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace orvane::host
{

namespace
{
juce::String fromString128 (const Steinberg::Vst::String128 text)
{
    // UTF-16, zero-terminated within its 128 units.
    juce::String result;
    // Each UTF-16 unit becomes one character; reading stops at the terminator or after 128 units.
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        result += juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<juce::uint16> (text[i])));
    return result;
}

struct ComponentFinder : juce::ExtensionsVisitor
{
    // Called only for VST3 instances, so component stays null for any other kind.
    void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    Steinberg::Vst::IComponent* component = nullptr;
};
} // namespace

ProgramList readProgramList (juce::AudioPluginInstance& instance)
{
    ProgramList list;
    ComponentFinder finder;
    instance.getExtensions (finder);

    if (finder.component == nullptr)
        return list;

    Steinberg::Vst::IUnitInfo* units = nullptr;

    // queryInterface adds a reference, which the release at the end returns. A failure returns a
    // list whose found flag is still false.
    if (finder.component->queryInterface (Steinberg::Vst::IUnitInfo_iid, reinterpret_cast<void**> (&units))
            != Steinberg::kResultOk
        || units == nullptr)
        return list;

    Steinberg::Vst::ProgramListInfo info {};

    if (units->getProgramListCount() > 0 && units->getProgramListInfo (0, info) == Steinberg::kResultOk)
    {
        list.found = true;
        list.listName = fromString128 (info.name);

        for (Steinberg::int32 i = 0; i < info.programCount; ++i)
        {
            // Zero-filled, so a name the plug-in does not write reads as empty.
            Steinberg::Vst::String128 name {};
            units->getProgramName (info.id, i, name);
            list.names.add (fromString128 (name));
        }
    }

    units->release();
    return list;
}

} // namespace orvane::host
