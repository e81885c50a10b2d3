#pragma once

// Measuring sung audio: pitch over windows, an instantaneous pitch track,
// spectral peaks of several voices at once, and onsets of sounds after
// silence. Plain C++ on float samples, shared by the processor and host
// tests.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace songtest
{
constexpr double kPi = 3.14159265358979323846;

inline double centsOfHz(double hz)
{
    return hz > 0.0 ? 1200.0 * std::log2(hz / 440.0) + 6900.0 : 0.0;
}

inline double hzOfCents(double cents)
{
    return 440.0 * std::pow(2.0, (cents - 6900.0) / 1200.0);
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 != 0 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

inline double rms(const std::vector<float>& y, std::size_t from, std::size_t to)
{
    to = std::min(to, y.size());
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += (double) y[i] * y[i];
    return to > from ? std::sqrt(sum / (double) (to - from)) : 0.0;
}

// The largest change between neighbouring samples of y[from..to), from at least 1.
inline float largestStep(const std::vector<float>& y, std::size_t from, std::size_t to)
{
    float step = 0.0f;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, y.size()); ++i)
        step = std::max(step, std::fabs(y[i] - y[i - 1]));
    return step;
}

inline float peak(const std::vector<float>& y, std::size_t from, std::size_t to)
{
    float p = 0.0f;
    for (std::size_t i = from; i < std::min(to, y.size()); ++i)
        p = std::max(p, std::fabs(y[i]));
    return p;
}

// Magnitude of the Hann-windowed spectrum of y[from, from + n) at hz.
inline double spectrumAt(const std::vector<float>& y, std::size_t from, std::size_t n, double rate, double hz)
{
    std::complex<double> sum = 0.0;
    const std::complex<double> turn = std::polar(1.0, -2.0 * kPi * hz / rate);
    std::complex<double> phasor = 1.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * (double) i / (double) (n - 1));
        sum += w * (double) y[from + i] * phasor;
        phasor *= turn;
        if ((i & 1023) == 1023)
            phasor /= std::abs(phasor); // keep the rotation exact over long windows
    }
    return std::abs(sum) * 2.0 / (double) n;
}

struct SpectralPeak
{
    double hz = 0.0;
    double magnitude = 0.0;
};

// The strongest spectral peak within searchCents of aroundHz, located to a
// hundredth of a cent.
inline SpectralPeak peakNear(const std::vector<float>& y, std::size_t from, std::size_t n, double rate, double aroundHz,
                             double searchCents = 100.0)
{
    double lo = centsOfHz(aroundHz) - searchCents;
    double hi = centsOfHz(aroundHz) + searchCents;
    SpectralPeak best;
    for (double step = 5.0; step >= 0.01; step /= 5.0)
    {
        for (double c = lo; c <= hi; c += step)
        {
            const double m = spectrumAt(y, from, n, rate, hzOfCents(c));
            if (m > best.magnitude)
                best = {hzOfCents(c), m};
        }
        lo = centsOfHz(best.hz) - step;
        hi = centsOfHz(best.hz) + step;
    }
    return best;
}

// The instantaneous pitch in cents of every sample, by demodulation at
// centreHz and three moving averages of two periods of centreHz (which null
// the second harmonic and the mirror image and keep deviations of several
// hundred cents); the averages' delay is taken out. Samples without signal
// read 0. levels, when given, receives the voice's level near centreHz at
// every sample.
inline std::vector<double> pitchTrack(const std::vector<float>& y, double rate, double centreHz,
                                      std::vector<double>* levels = nullptr)
{
    const int m = std::max(2, (int) std::lround(2.0 * rate / centreHz));
    const std::size_t n = y.size();
    std::vector<std::complex<double>> z(n), a(n), b(n), c(n);
    for (std::size_t i = 0; i < n; ++i)
        z[i] = (double) y[i] * std::polar(1.0, -2.0 * kPi * centreHz * (double) i / rate);
    auto average = [m, n](const std::vector<std::complex<double>>& in, std::vector<std::complex<double>>& out) {
        std::complex<double> sum = 0.0;
        for (std::size_t i = 0; i < n; ++i)
        {
            sum += in[i];
            if (i >= (std::size_t) m)
                sum -= in[i - (std::size_t) m];
            out[i] = sum / (double) m;
        }
    };
    average(z, a);
    average(a, c);
    average(c, b);
    std::vector<double> cents(n, 0.0);
    const std::size_t delay = (std::size_t) (3 * (m - 1) / 2);
    double level = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        level = std::max(level, std::abs(b[i]));
    if (levels != nullptr)
    {
        levels->assign(n, 0.0);
        for (std::size_t i = 0; i + delay < n; ++i)
            (*levels)[i] = std::abs(b[i + delay]);
    }
    for (std::size_t i = 1; i + delay < n; ++i)
    {
        const auto& now = b[i + delay];
        const auto& before = b[i + delay - 1];
        if (std::abs(now) < 1e-3 * level || std::abs(before) < 1e-3 * level)
            continue;
        const double turn = std::arg(now * std::conj(before));
        cents[i] = centsOfHz(centreHz + turn * rate / (2.0 * kPi));
    }
    return cents;
}

// Pitch in cents of each window of `window` samples from `from` on: the
// mean frequency of the voice near expectedHz where it sings steadily. A
// spectral peak wanders with the tension noise's sidebands; the mean of the
// instantaneous frequency is what is heard, once the moments when the lips
// lose their cycle (the level collapses, the phase slips) are left out.
inline std::vector<double> windowCents(const std::vector<float>& y, std::size_t from, std::size_t window, double rate,
                                       double expectedHz)
{
    std::vector<double> level;
    const auto track = pitchTrack(y, rate, expectedHz, &level);
    std::vector<double> cents;
    for (std::size_t at = from; at + window <= y.size(); at += window)
    {
        const double typical = median({level.begin() + (long) at, level.begin() + (long) (at + window)});
        double sumHz = 0.0;
        std::size_t n = 0;
        for (std::size_t i = at; i < at + window; ++i)
            if (track[i] > 0.0 && level[i] > 0.7 * typical)
            {
                sumHz += hzOfCents(track[i]);
                ++n;
            }
        cents.push_back(n > 0 ? centsOfHz(sumHz / (double) n) : 0.0);
    }
    return cents;
}

// Sample indices where a sound begins after at least quietSamples of quiet:
// the level (the largest |y| of the last millisecond) first exceeds
// threshold.
inline std::vector<std::size_t> onsets(const std::vector<float>& y, double rate, float threshold, std::size_t quietSamples)
{
    const std::size_t m = (std::size_t) std::max(1.0, rate / 1000.0);
    std::vector<std::size_t> found;
    std::size_t quiet = 0;
    for (std::size_t i = 0; i < y.size(); ++i)
    {
        const float level = peak(y, i >= m ? i - m : 0, i + 1);
        if (level > threshold)
        {
            if (quiet >= quietSamples)
                found.push_back(i);
            quiet = 0;
        }
        else
            ++quiet;
    }
    return found;
}
} // namespace songtest
