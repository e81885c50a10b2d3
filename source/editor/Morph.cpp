/*
 * Blends two sets of anatomy values and runs a timed glide between them. morphTo starts from the
 * values on show and takes the anatomy gestures for GestureOwner::Morph. Each morphStep then
 * advances, eases and writes the blend. At progress 1, finishMorph writes the target and dropMorph
 * releases the gestures.
 */
#include "Morph.h"

#include "AnatomyParameters.h"
#include "Easing.h"
#include "PlateState.h"

#include <algorithm>
#include <cmath>

namespace orvane::ui
{
using fenwip::model::anatomy::Params;

double morphWeight(double progress)
{
    return smoothstep(std::clamp(progress, 0.0, 1.0));
}

Params morphValues(const Params& from, const Params& to, double w)
{
    using fenwip::model::anatomy::field;
    Params out;
    for (int i = 0; i < fenwip::model::anatomy::kParamCount; ++i)
    {
        const double a = field(from, i), b = field(to, i);
        // Linear blend: from 0.2 to 0.6 at w 0.5 gives 0.4.
        field(out, i) = a + (b - a) * w;
    }
    // Size and pouch scale the bird: halfway from 1 to 2 is sqrt 2, not 1.5.
    out.size = std::exp(std::log(from.size) + (std::log(to.size) - std::log(from.size)) * w);
    out.pouch = std::exp(std::log(from.pouch) + (std::log(to.pouch) - std::log(from.pouch)) * w);
    return out;
}

Params AnatomyMorph::advance(double dt)
{
    // Capped at 1 so that finished() turns true; with 0.55 s, a 0.11 s tick adds 0.2.
    progress = std::min(1.0, progress + dt / kMorphSeconds);
    return morphValues(from, to, morphWeight(progress));
}

void PlatePage::Impl::writeAll(const Params& target)
{
    orvane::ui::writeAll(processor, target);
}

void PlatePage::Impl::morphTo(const Params& target)
{
    // A morph already running hands its open gestures on to this one.
    gestures.claimAnatomy(GestureOwner::Morph);
    morph = Morph { current, fenwip::model::anatomy::sanitised(target), 0.0 };
}

void PlatePage::Impl::morphPartToFinch(int paramIndex)
{
    if (paramIndex < 0 || paramIndex >= fenwip::model::anatomy::kParamCount)
        return;
    Params target = current;
    fenwip::model::anatomy::field(target, paramIndex) = fenwip::model::anatomy::field(finchParams(), paramIndex);
    morphTo(target);
}

void PlatePage::Impl::morphStep(double dt)
{
    if (!morph.has_value())
        return;
    writeAll(morph->advance(dt));
    if (morph->finished())
        finishMorph();
}

void PlatePage::Impl::finishMorph()
{
    if (!morph.has_value())
        return;
    // Writes the exact target, since a + (b - a) and exp of logs need not land on it exactly at
    // weight 1.
    writeAll(morph->to);
    dropMorph();
}

void PlatePage::Impl::dropMorph()
{
    morph.reset();
    gestures.releaseAnatomy(GestureOwner::Morph);
}

} // namespace orvane::ui
