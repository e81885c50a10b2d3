/*
 * Computes the coordinates of Fig. 3's response curves and Fig. 4's pen trace as plain values,
 * apart from any painting. responseCurves builds a Bird from the constants and the shown params
 * and takes a current state and a reference state at the note. It expresses every response in dB
 * against the reference state's response at the note itself, mapped onto the figure through
 * responseX and levelY. penTrace walks the feed from newest to oldest through walkFeedBack and
 * draws time right to left. tuningReadout turns a fraction into a whole percent.
 */
#include "PlateCurves.h"

#include "model/anatomy/Bird.h"

#include <algorithm>
#include <cmath>

namespace orvane::ui
{
namespace anatomy = fenwip::model::anatomy;

double responseX(double hz)
{
    // Log-frequency axis: 500 Hz lands at 46 and 500 * 32 = 16 kHz at 508, so 2 kHz gives 46 + 462
    // * 2/5 = 230.8.
    return 46.0 + 462.0 * std::log(hz / 500.0) / std::log(32.0);
}

double levelY(double dB)
{
    // A NaN level (silence divided by silence) sits at the floor rather than off the page.
    const double limited = std::isnan(dB) ? kLevelBottomDb : std::clamp(dB, kLevelBottomDb, kLevelTopDb);
    // 9 dB sits at y 30, and each dB is 164/48 units lower: 0 dB gives 60.75, the 15 dB top gives
    // 9.5 and the -59 dB floor gives about 262.3.
    return 30.0 + (9.0 - limited) * 164.0 / 48.0;
}

ResponseCurves responseCurves(const anatomy::Params& shown, double requestedHz, const AnatomyConstants& k)
{
    // A note of 0 or not a number would make every level 0/0: draw the reference note instead.
    const double noteHz = std::isfinite(requestedHz) && requestedHz > 0.0 ? requestedHz : 3685.0;
    anatomy::Bird bird;
    bird.minVolume = k.minVolume;
    bird.maxVolume = k.maxVolume;
    bird.restVolume = k.restVolume;
    bird.tracheaCornerHz = k.tracheaCornerHz;
    bird.set(shown);

    const anatomy::State now = bird.currentState(noteHz);
    const anatomy::State finch = bird.referenceState(noteHz);
    const double reference = bird.response(noteHz, finch);
    const double size = bird.params.size;
    // Zero dB is wherever a response equals the reference state's response at the note, so the
    // finch curve crosses 0 dB at noteHz.
    auto level = [&](double hz, const anatomy::State& s) { return 20.0 * std::log10(bird.response(hz, s) / reference); };

    ResponseCurves curves;
    curves.current.reserve(ResponseCurves::kPoints);
    curves.finch.reserve(ResponseCurves::kPoints);
    for (int i = 0; i < ResponseCurves::kPoints; ++i)
    {
        // 151 points at 1/30 octave apart: i = 0 is 500 Hz and i = 150 is 500 * 2^5 = 16 kHz.
        const double hz = 500.0 * std::pow(2.0, 5.0 * i / 150.0);
        const double x = responseX(hz);
        // The current curve is read at size * hz but plotted at hz, so a response feature at F
        // appears at F / size, the same shift the harmonic markers get below.
        curves.current.push_back({ x, levelY(level(size * hz, now)) });
        curves.finch.push_back({ x, levelY(level(hz, finch)) });
    }

    static const char* const names[3] = { "the note", "2nd", "3rd" };
    for (int h = 1; h <= 3; ++h)
    {
        const double harmonicHz = h * noteHz;
        const double shownHz = harmonicHz / size;
        // A NaN fails this test too and is skipped, as is anything at or above 16 kHz after the
        // shift.
        if (!(shownHz < 16000.0))
            continue;
        curves.harmonics.push_back(
            { { responseX(shownHz), levelY(level(harmonicHz, now)) }, h == 1 ? 1.0f : 0.75f, names[h - 1] });
    }
    return curves;
}

double traceY(double hz)
{
    // Log spaced, higher pitch higher on the page: 900 Hz sits at y 78 and 12 kHz at y 8.
    return 78.0 - 70.0 * std::log(hz / 900.0) / std::log(12000.0 / 900.0);
}

bool voiced(float hz, float amp)
{
    return amp >= 0.004f && hz >= 900.0f && hz <= 12000.0f;
}

juce::Path penTrace(const PlateFeed& feed)
{
    juce::Path path;
    bool penDown = false;
    walkFeedBack(feed, [&path, &penDown](float hz, float amp, double t) {
        if (t > kTraceSeconds)
            return false;
        if (!voiced(hz, amp))
        {
            penDown = false;
            return true;
        }
        // The newest entry (t = 0) draws at x 962 and one kTraceSeconds old at x 34.
        const auto x = static_cast<float>(962.0 - 928.0 * t / kTraceSeconds);
        const auto y = static_cast<float>(traceY(hz));
        if (penDown)
            path.lineTo(x, y);
        else
            path.startNewSubPath(x, y);
        penDown = true;
        return true;
    });
    return path;
}

juce::String tuningReadout(double tuning)
{
    const double percent = tuning * 100.0;
    // Half-way cases go to the even neighbour (12.5 reads 12, 37.5 reads 38).
    const double rounded = std::nearbyint(percent);
    return juce::String(static_cast<long long>(rounded)) + " %";
}

} // namespace orvane::ui
