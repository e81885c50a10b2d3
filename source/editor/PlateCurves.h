#pragma once

// The live curves of the page, computed apart from the painting so they can
// be checked point by point: Fig. 3's response of windpipe, throat and beak,
// and Fig. 4's pen trace of the song.

#include "Ink.h"
#include "PlateFeed.h"

#include "model/anatomy/Params.h"

#include <juce_graphics/juce_graphics.h>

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

// Fig. 4: the last five seconds (at most 4032 entries) of the feed, in figure
// coordinates; voiced runs become sub-paths, silence lifts the pen.
inline constexpr std::uint32_t kTraceMaxEntries = 4032;
inline constexpr double kTraceSeconds = 5.0;
double traceY(double hz);
bool voiced(float hz, float amp);
juce::Path penTrace(const PlateFeed& feed);

// The tuning readout: percent rounded half to even, then " %".
juce::String tuningReadout(double tuning);

} // namespace orvane::ui
