#pragma once

// Syllables of a song as a listener hears them, and what their pitch does
// as each one dies away: the level of every syllable, where its decay into
// the following gap begins, and how far the pitch moves while the sound is
// still within 20 dB of the syllable. Plain C++ on float samples.
#include "analysis/SongAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace songtest
{
// The level in dB of every sample: the RMS of a window of windowSamples
// centred on it.
inline std::vector<double> levelDb(const std::vector<float>& y, std::size_t windowSamples)
{
    const std::size_t n = y.size(), half = std::max<std::size_t>(1, windowSamples / 2);
    std::vector<double> sums(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        sums[i + 1] = sums[i] + (double) y[i] * y[i];
    std::vector<double> db(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::size_t a = i >= half ? i - half : 0, b = std::min(n, i + half);
        db[i] = 10.0 * std::log10((sums[b] - sums[a]) / (double) (b - a) + 1e-30);
    }
    return db;
}

// The fundamental in Hz of y[from, from + n), between lowHz and highHz: the
// first lag whose cumulative mean normalised difference dips below 0.2 (so a
// louder second harmonic does not win), at its minimum, refined by a
// parabola. 0 when there is none.
inline double fundamentalHz(const std::vector<float>& y, std::size_t from, std::size_t n, double rate, double lowHz,
                            double highHz)
{
    const int minLag = std::max(2, (int) std::floor(rate / highHz));
    const int maxLag = (int) std::ceil(rate / lowHz);
    if (from + n + (std::size_t) maxLag + 1 > y.size())
        return 0.0;
    std::vector<double> d((std::size_t) maxLag + 2, 0.0);
    for (int lag = 1; lag <= maxLag + 1; ++lag)
        for (std::size_t i = from; i < from + n; ++i)
        {
            const double diff = (double) y[i] - y[i + (std::size_t) lag];
            d[(std::size_t) lag] += diff * diff;
        }
    std::vector<double> cmnd(d.size(), 1.0);
    double running = 0.0;
    for (std::size_t lag = 1; lag < d.size(); ++lag)
    {
        running += d[lag];
        cmnd[lag] = running > 0.0 ? d[lag] * (double) lag / running : 1.0;
    }
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        if (cmnd[(std::size_t) lag] >= 0.2)
            continue;
        while (lag < maxLag && cmnd[(std::size_t) lag + 1] < cmnd[(std::size_t) lag])
            ++lag;
        const double a = cmnd[(std::size_t) lag - 1], b = cmnd[(std::size_t) lag], c = cmnd[(std::size_t) lag + 1];
        const double bend = a - 2.0 * b + c;
        const double offset = bend > 0.0 ? 0.5 * (a - c) / bend : 0.0;
        return rate / ((double) lag + offset);
    }
    return 0.0;
}

// One heard syllable and its tail.
struct SyllableEnd
{
    std::size_t start = 0;  // the level first within heardDb of the song's loudest
    std::size_t end = 0;    // the last sample within decayDb of the peak: the decay begins
    std::size_t faded = 0;  // the level first fadedDb below the peak after the end
    double peakDb = 0.0;
    double endCents = 0.0;    // the fundamental as the decay begins
    double largestMove = 0.0; // cents from endCents, from end to min(faded, end + tail)
};

struct TailRules
{
    double heardDb = 20.0;      // a syllable peaks within this of the song's loudest
    double decayDb = 6.0;       // below its peak by this the syllable is dying away
    double fadedDb = 20.0;      // and by this it is no longer heard as the syllable
    double gapSeconds = 0.005;  // a decay counts once the level stays faded this long
    double tailSeconds = 0.030; // how long after the end the pitch is followed
    double lowHz = 700.0;       // the range the fundamental is looked for in
    double highHz = 6000.0;
};

// Every syllable of level (levelDb()): a stretch whose level comes within
// heardDb of the loudest, ending where it has stayed more than fadedDb below
// its own peak for gapSeconds. A syllable still sounding at the end of the
// audio is left out. The pitch fields are not filled.
inline std::vector<SyllableEnd> syllableEnds(const std::vector<double>& level, double rate, const TailRules& rules = {})
{
    const std::size_t n = level.size();
    const double loudest = n > 0 ? *std::max_element(level.begin(), level.end()) : 0.0;
    const auto gap = (std::size_t) (rules.gapSeconds * rate);
    std::vector<SyllableEnd> found;
    std::size_t i = 0;
    while (i < n)
    {
        while (i < n && level[i] < loudest - rules.heardDb)
            ++i;
        if (i >= n)
            break;
        SyllableEnd s;
        s.start = i;
        s.peakDb = level[i];
        std::size_t peakAt = i, below = 0, j = i;
        for (; j < n && below < gap; ++j)
        {
            if (level[j] > s.peakDb)
            {
                s.peakDb = level[j];
                peakAt = j;
            }
            below = level[j] < s.peakDb - rules.fadedDb ? below + 1 : 0;
        }
        if (below < gap)
            break;
        s.faded = j - below;
        s.end = peakAt;
        for (std::size_t k = peakAt; k < s.faded; ++k)
            if (level[k] >= s.peakDb - rules.decayDb)
                s.end = k;
        found.push_back(s);
        i = j;
    }
    return found;
}

// Follows the pitch of syllable s of y through its tail: the fundamental of
// the 4 ms before the decay begins, then the instantaneous pitch (a
// demodulation centred on that fundamental, which nulls its second
// harmonic) averaged over 1 ms, as the ear hears it rather than the tension
// noise's sample-to-sample wander.
inline void followTail(const std::vector<float>& y, double rate, SyllableEnd& s, const TailRules& rules = {})
{
    const auto ms = (std::size_t) (rate / 1000.0);
    const std::size_t before = 4 * ms;
    if (s.end < before + 40 * ms)
        return;
    const double hz = fundamentalHz(y, s.end - before, before, rate, rules.lowHz, rules.highHz);
    if (!(hz > 0.0))
        return;
    // Enough audio on both sides of the tail for the demodulator to settle.
    const std::size_t from = s.end - before - 40 * ms;
    const std::size_t to = std::min(y.size(), s.end + (std::size_t) (rules.tailSeconds * rate) + 40 * ms);
    const std::vector<float> piece(y.begin() + (long) from, y.begin() + (long) to);
    const auto track = pitchTrack(piece, rate, hz);
    auto heard = [&](std::size_t at) {
        double sum = 0.0;
        int count = 0;
        for (std::size_t k = at - from - ms / 2; k <= at - from + ms / 2 && k < track.size(); ++k)
            if (track[k] > 0.0)
            {
                sum += hzOfCents(track[k]);
                ++count;
            }
        return count > 0 ? centsOfHz(sum / count) : 0.0;
    };
    s.endCents = heard(s.end);
    const std::size_t stop = std::min({s.faded, s.end + (std::size_t) (rules.tailSeconds * rate), to - ms});
    for (std::size_t k = s.end; k < stop; ++k)
    {
        const double cents = heard(k);
        if (cents > 0.0 && s.endCents > 0.0)
            s.largestMove = std::max(s.largestMove, std::fabs(cents - s.endCents));
    }
}

// Every syllable of y with the largest move of its pitch in its tail.
inline std::vector<SyllableEnd> syllableTails(const std::vector<float>& y, double rate, const TailRules& rules = {})
{
    auto ends = syllableEnds(levelDb(y, (std::size_t) (0.002 * rate)), rate, rules);
    for (auto& s : ends)
        followTail(y, rate, s, rules);
    return ends;
}
} // namespace songtest
