// Partials at or above half the sample rate are not rendered: a steady tone
// whose upper harmonics lie beyond it leaves nothing at their fold-back
// frequencies, with anatomy and without, at the common host rates.
#include "../EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using fenwip::control::PlayerStart;
using fenwip::control::SyllablePlayer;
using fenwip::model::anatomy::Bird;
using fenwip::model::anatomy::Params;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kLength = 8192; // analysed samples, after the onset

// The tone rendered by one player through the chosen renderer; the contour
// holds the frequency for 400 ms.
std::vector<float> renderTone(double rate, double hz, const Bird* bird)
{
    const int points = 400;
    const std::vector<double> logFreq(points, std::log(hz));
    const std::vector<float> amp(points, 1.0f);
    SyllablePlayer p;
    p.prepare(rate);
    PlayerStart start = fenwip::testing::contourStart(logFreq, amp);
    start.level = 0.4;
    start.pan = -1.0f; // all left
    start.harmonics = true;
    p.start(start);
    std::vector<float> left(static_cast<std::size_t>(rate * 0.3), 0.0f), right(left.size(), 0.0f);
    for (std::size_t s0 = 0; s0 + 256 <= left.size(); s0 += 256)
    {
        if (bird != nullptr)
            p.renderShaped(left.data() + s0, right.data() + s0, 256, *bird, 1.0);
        else
            p.renderPlain(left.data() + s0, right.data() + s0, 256);
    }
    return {left.end() - kLength, left.end()};
}

// Magnitude of the Blackman-Harris windowed spectrum at bin k (frequencies
// bin k * rate / kLength).
double binMagnitude(const std::vector<float>& x, int k)
{
    double re = 0.0, im = 0.0;
    for (int n = 0; n < kLength; ++n)
    {
        const double t = 2.0 * kPi * n / (kLength - 1);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        const double phase = 2.0 * kPi * static_cast<double>(k) * n / kLength;
        re += w * x[static_cast<std::size_t>(n)] * std::cos(phase);
        im -= w * x[static_cast<std::size_t>(n)] * std::sin(phase);
    }
    return std::hypot(re, im);
}

int binOf(double hz, double rate) { return static_cast<int>(std::lround(hz * kLength / rate)); }

// Loudest bin within 4 bins of hz (the window's main lobe).
double peakNear(const std::vector<float>& x, double hz, double rate)
{
    double peak = 0.0;
    for (int k = binOf(hz, rate) - 4; k <= binOf(hz, rate) + 4; ++k)
        peak = std::max(peak, binMagnitude(x, k));
    return peak;
}

// Median magnitude of the bins 20 to 120 bins away on both sides of hz: the
// floor around it, clear of its main lobe.
double floorAround(const std::vector<float>& x, double hz, double rate)
{
    std::vector<double> m;
    for (int d = 20; d <= 120; d += 4)
        for (int k : {binOf(hz, rate) - d, binOf(hz, rate) + d})
            if (k > 0 && k < kLength / 2)
                m.push_back(binMagnitude(x, k));
    std::nth_element(m.begin(), m.begin() + static_cast<long>(m.size() / 2), m.end());
    return m[m.size() / 2];
}

double foldBack(double hz, double rate) { return std::fabs(hz - rate * std::round(hz / rate)); }

double db(double ratio) { return 20.0 * std::log10(ratio); }

TEST(SyllablePlayer, PartialsBeyondHalfTheRateLeaveNothingAtTheirFoldBack)
{
    struct Case
    {
        const char* name;
        double rate;
        double hz;
        int firstAbove; // the lowest harmonic at or above half the rate
        bool shaped;
        double twinSemitones;
    };
    const Case cases[] = {
        {"plain, 3rd harmonic beyond, 48 kHz", 48000.0, 9000.0, 3, false, 0.0},
        {"plain, 3rd harmonic beyond, 44.1 kHz", 44100.0, 8000.0, 3, false, 0.0},
        {"plain, 2nd harmonic beyond, 48 kHz", 48000.0, 12500.0, 2, false, 0.0},
        {"plain, 2nd harmonic beyond, 44.1 kHz", 44100.0, 11500.0, 2, false, 0.0},
        {"plain, 3rd harmonic just beyond, 44.1 kHz", 44100.0, 7400.0, 3, false, 0.0},
        {"anatomy, 3rd harmonic beyond, 48 kHz", 48000.0, 9000.0, 3, true, 0.0},
        {"anatomy, 3rd harmonic beyond, 44.1 kHz", 44100.0, 8000.0, 3, true, 0.0},
        {"anatomy with a second voice a fifth up, 44.1 kHz", 44100.0, 8000.0, 3, true, 7.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Params params;
        params.lips = 0.5;
        params.twin_st = c.twinSemitones;
        Bird bird;
        bird.set(params);
        ASSERT_TRUE(!c.shaped || bird.nonNeutral);
        const auto tone = renderTone(c.rate, c.hz, c.shaped ? &bird : nullptr);

        const double fundamental = peakNear(tone, c.hz, c.rate);
        ASSERT_GT(fundamental, 1.0) << "the tone itself sounds";
        if (c.firstAbove == 3)
        {
            EXPECT_GT(db(peakNear(tone, 2.0 * c.hz, c.rate) / fundamental), -60.0) << "the 2nd harmonic sounds";
        }
        std::vector<double> bases{c.hz}, below;
        if (c.twinSemitones != 0.0)
            bases.push_back(c.hz * std::exp2(c.twinSemitones / 12.0));
        for (double base : bases)
            for (int k = 1; k <= 10; ++k)
                if (k * base < 0.5 * c.rate)
                    below.push_back(k * base);
        auto nearAPartial = [&](double hz) {
            return hz < 400.0 || std::any_of(below.begin(), below.end(), [&](double p) { return std::fabs(hz - p) < 400.0; });
        };
        for (double base : bases)
            for (int k = c.firstAbove; k <= 10; ++k)
            {
                const double hz = k * base;
                if (hz < 0.5 * c.rate)
                    continue;
                const double at = foldBack(hz, c.rate);
                if (nearAPartial(at))
                    continue; // lands where a partial belongs
                const double peak = peakNear(tone, at, c.rate), floor = floorAround(tone, at, c.rate);
                EXPECT_LT(db(peak / floor), 10.0)
                    << "harmonic " << k << " of " << base << " Hz folds back to " << at << " Hz at "
                    << db(peak / fundamental) << " dB below the fundamental; floor "
                    << db(floor / fundamental) << " dB";
            }
    }
}

} // namespace
