#include "control/SongTail.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fenwip::control
{
namespace
{
// A frame this far below its element's loudest no longer sings: the ramp
// that ends every element, the silent part of a trill's period.
constexpr double kSungDb = -20.0;
// A share below this is gone: the rest of the way back is under a cent.
constexpr double kGoneShare = 1e-3;
// How far above the lowest activation of the range the tension noise of a
// dying syllable begins to fade (picked by measurement: closer, the noise
// still throws the pitch of tails at the bottom of the band about).
constexpr double kNoiseFadeActivations = 0.03;
} // namespace

void SongTail::reset() noexcept
{
    kept = GestureFrame::silent();
    share = 0.0;
    singing = false;
}

GestureFrame SongTail::hear(const GestureFrame& g, bool songLeads, double glideKeep, double free,
                            double position) noexcept
{
    // A new syllable is sung from its first frame, however quiet; under a
    // held note that leads, the song is followed to its last frame.
    const bool starts = g.active && !singing;
    singing = g.active;
    if (g.active && (g.ampDb > kSungDb || starts || !songLeads))
    {
        kept = g;
        share = 1.0;
        return g;
    }
    if (share <= 0.0)
        return g;
    if (!songLeads)
    {
        share *= glideKeep;
        if (share < kGoneShare)
        {
            share = 0.0;
            return g;
        }
    }
    GestureFrame song = kept;
    song.ampDb = g.active ? g.ampDb : -std::numeric_limits<double>::infinity();
    if (share < 1.0)
    {
        song.pitchCents = free + (kept.pitchCents - free) * share;
        song.tone = position + (kept.tone - position) * share;
    }
    return song;
}

double tensionBelowMap(const InverseMap::Result& result, double alpha, double fallback) noexcept
{
    if (!result.hasRange || !(alpha < result.lo))
        return fallback;
    const double atLowest = InverseMap::lookupBeta(result.lo, result.nuUsed);
    const double rise = InverseMap::lookupTailRise(result.lo - alpha, result.nuUsed);
    return std::isfinite(atLowest) && std::isfinite(rise) ? atLowest + rise : fallback;
}

double tailNoiseShare(const InverseMap::Result& result, double alpha) noexcept
{
    if (!result.hasRange || !std::isfinite(alpha))
        return 1.0;
    return std::clamp((alpha - result.lo) / kNoiseFadeActivations, 0.0, 1.0);
}
} // namespace fenwip::control
