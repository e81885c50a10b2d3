/*
 * Pushes plate edits of the anatomy values into the host's parameters and brackets them with
 * change gestures. writeAll compares a target against the processor's current values and sends
 * only the fields that changed, each through writePlain, which maps the plain value into the
 * parameter's 0..1 range. HostGestures keeps one record per parameter id holding a bitmask of
 * owners: begin is sent when the mask leaves zero, and end when it returns to zero.
 */
#include "AnatomyParameters.h"

#include <cmath>

namespace orvane::ui
{

void writePlain(PlateHost& host, const juce::String& id, double value)
{
    if (auto* parameter = host.parameter(id))
        parameter->setValueNotifyingHost(parameter->convertTo0to1(static_cast<float>(value)));
}

void writeAll(PlateHost& host, const fenwip::model::anatomy::Params& target)
{
    using fenwip::model::anatomy::field;
    // Read once before the loop, so every field is compared against the values the processor held
    // on entry.
    const auto held = host.anatomyParams();
    for (int i = 0; i < fenwip::model::anatomy::kParamCount; ++i)
        if (std::abs(field(target, i) - field(held, i)) > 1e-7)
            writePlain(host, kIds[static_cast<size_t>(i)], field(target, i));
}

HostGestures::Held& HostGestures::entry(const juce::String& id)
{
    for (Held& h : held)
        if (h.id == id)
            return h;
    // An unseen id starts with no owners; entries are never removed, so the vector holds every id
    // ever claimed or released.
    held.push_back({ id, 0 });
    return held.back();
}

void HostGestures::claim(const juce::String& id, GestureOwner owner)
{
    auto* parameter = host.parameter(id);
    if (parameter == nullptr)
        return;
    Held& h = entry(id);
    const bool wasOpen = h.owners != 0;
    h.owners = static_cast<std::uint8_t>(h.owners | static_cast<std::uint8_t>(owner));
    if (!wasOpen)
        parameter->beginChangeGesture();
}

void HostGestures::release(const juce::String& id, GestureOwner owner)
{
    auto* parameter = host.parameter(id);
    if (parameter == nullptr)
        return;
    Held& h = entry(id);
    // An owner that does not hold the gesture changes nothing, so a repeated release cannot end a
    // gesture that another owner still holds.
    if ((h.owners & static_cast<std::uint8_t>(owner)) == 0)
        return;
    h.owners = static_cast<std::uint8_t>(h.owners & ~static_cast<std::uint8_t>(owner));
    if (h.owners == 0)
        parameter->endChangeGesture();
}

void HostGestures::claimAnatomy(GestureOwner owner)
{
    for (const char* id : kIds)
        claim(id, owner);
}

void HostGestures::releaseAnatomy(GestureOwner owner)
{
    for (const char* id : kIds)
        release(id, owner);
}

bool HostGestures::isOpen(const juce::String& id) const
{
    for (const Held& h : held)
        if (h.id == id)
            return h.owners != 0;
    return false;
}

} // namespace orvane::ui
