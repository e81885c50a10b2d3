#pragma once

// The live curves of the page, computed apart from the painting so they can
// be checked point by point: Fig. 3's response of windpipe, throat and beak,
// and Fig. 4's pen trace of the song.

#include "Ink.h"
#include "PlateFeed.h"

#include "model/anatomy/Params.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orvane::ui
{

struct AnatomyConstants
{
    double minVolume, maxVolume, restVolume, tracheaCornerHz;
};

// Fig. 3, in figure coordinates (origin at the frame's top-left corner).
struct ResponseCurves
{
    static constexpr int kPoints = 151;
    std::vector<V> current; // the bird on show, shifted by its size
    std::vector<V> finch;   // the finch at the same note

    struct Marker
    {
        V at;
        float alpha;
        const char* name;
    };
    std::vector<Marker> harmonics; // only the ones below 16 kHz after the size shift
};

inline constexpr double kLevelTopDb = 15.0;
inline constexpr double kLevelBottomDb = -59.0;

double responseX(double hz);             // 500 Hz .. 16 kHz onto x 46 .. 508
double levelY(double dB);                // limited to -59..15 dB; 0 dB at y 60.75
ResponseCurves responseCurves(const fenwip::model::anatomy::Params& shown, double noteHz, const AnatomyConstants& k);

// A feed entry's frequency and amplitude as read.
struct FeedReading
{
    float hz = 0.0f;
    float amp = 0.0f;
};

// Fig. 4: the last five seconds (at most 4032 entries) of the feed, in figure
// coordinates; voiced runs become sub-paths, silence lifts the pen.
inline constexpr std::uint32_t kTraceMaxEntries = 4032;
inline constexpr double kTraceSeconds = 5.0;
double traceY(double hz);
bool voiced(float hz, float amp);
juce::Path penTrace(const PlateFeed& feed);

// Walks the feed from its newest entry back, at most kTraceMaxEntries, and
// hands visit each entry's frequency, amplitude and the seconds from its
// start to the newest entry's end; stops when visit returns false.
template <typename Visit>
void walkFeedBack(const PlateFeed& feed, Visit&& visit)
{
    const std::uint32_t count = feed.writeCount.load(std::memory_order_acquire);
    const std::uint32_t walk = std::min(count, kTraceMaxEntries);
    double t = 0.0;
    for (std::uint32_t back = 0; back < walk; ++back)
    {
        const PlateFeed::Entry& e = feed.newest(count, back);
        const float dt = e.dt.load(std::memory_order_relaxed);
        // A corrupt duration must not stall the walk or throw the pen off the page.
        t += std::isfinite(dt) && dt > 0.0f ? static_cast<double>(dt) : 0.0;
        if (!visit(e.f.load(std::memory_order_relaxed), e.a.load(std::memory_order_relaxed), t))
            return;
    }
}

// The tuning readout: percent rounded half to even, then " %".
juce::String tuningReadout(double tuning);

} // namespace orvane::ui
