#pragma once

// The plate's writes to the anat. parameters: their ids in the order of the
// anatomy values, host-notifying writes of plain values, and the change
// gestures the host is told of. Message thread only.

#include "PlateHost.h"

#include "model/anatomy/Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <vector>

namespace orvane::ui
{

// Index i of a Params value and kIds[i] name the same parameter.
inline constexpr std::array<const char*, fenwip::model::anatomy::kParamCount> kIds = {
    "anat.size",    "anat.trachea_mm", "anat.pouch",  "anat.beak_mm", "anat.gape",   "anat.lips",
    "anat.tuning",  "anat.twin_st",    "anat.buzz",   "anat.tremor",  "anat.breath",
};
inline constexpr const char* kAnatomyOnId = "anat.on";

// Params field indices by name, for the places that single one out.
enum AnatomyField : int
{
    kSizeField,
    kTracheaField,
    kPouchField,
    kBeakField,
    kGapeField,
    kLipsField,
    kTuningField,
    kTwinField,
    kBuzzField,
    kTremorField,
    kBreathField,
};

// Writes a plain value through the parameter's own range; an absent id is skipped.
void writePlain(PlateHost& host, const juce::String& id, double value);

// Writes each of the eleven values that differs from the processor's by more
// than 1e-7. Opens no gesture: the caller holds them.
void writeAll(PlateHost& host, const fenwip::model::anatomy::Params& target);

// Who holds a parameter's change gesture open on the plate.
enum class GestureOwner : std::uint8_t
{
    Morph = 1,
    Handle = 2,
    Slider = 4,
    Switch = 8,
};

// The change gestures the host sees. Several plate actions may want one
// parameter at once (a double-click morphs the handle just grabbed); the host
// must still see one begin and one end: the gesture begins with the first
// claim and ends with the last release. Claiming or releasing twice is harmless.
class HostGestures
{
public:
    explicit HostGestures(PlateHost& plugin) : host(plugin) {}

    void claim(const juce::String& id, GestureOwner owner);
    void release(const juce::String& id, GestureOwner owner);
    void claimAnatomy(GestureOwner owner);   // the eleven, in kIds order
    void releaseAnatomy(GestureOwner owner); // the same order
    bool isOpen(const juce::String& id) const;

private:
    struct Held
    {
        juce::String id;
        std::uint8_t owners = 0;
    };
    Held& entry(const juce::String& id);

    PlateHost& host;
    std::vector<Held> held;
};

} // namespace orvane::ui
