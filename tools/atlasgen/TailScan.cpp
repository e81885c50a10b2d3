/*
 * Rings down lips that were sounding. It settles a limit cycle at the start activation and
 * tension, then lets the breath envelope decay sample by sample, maps the envelope to an
 * activation, and bisects each cycle for the tension whose period matches nu. Each held cycle is
 * kept with its middle activation and its tension. Trials run on copies of the Ringing state, so
 * only the chosen tension advances the real one. tensionAt reads the resulting points by linear
 * interpolation along activation.
 */
#include "TailScan.h"

#include "model/LabialOscillator.h"

#include <cmath>
#include <limits>

namespace atlasgen {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Tensions searched for a cycle: wider than any the atlas holds.
constexpr double kLowestTension = -0.6;
constexpr double kHighestTension = 1.5;

// The lips and the breath envelope between two cycles.
struct Ringing
{
    fenwip::model::LabialOscillator lips;
    double env = 0.0;
    double level = 0.0; // the mid-level whose upward crossings start the cycles
};

struct Cycle
{
    double samples = -1.0; // the period in samples; negative when it never closed
    double low = 0.0;
    double high = 0.0;
};

class RingDown
{
public:
    // keep is the envelope's per-sample factor: at 192000 Hz and 15 ms the envelope falls by a
    // factor of e every 2880 samples. targetSamples is the period for nu: nu 0.5 and gamma 24000
    // give 2π/12000 s, about 100.5 samples.
    RingDown(double nu, const TailRecipe& tailRecipe)
        : recipe(tailRecipe),
          substeps(fenwip::model::LabialOscillator::substepsFor(tailRecipe.probe.gamma, 1.0 / tailRecipe.probe.internalRate)),
          keep(std::exp(-1000.0 / (tailRecipe.probe.internalRate * tailRecipe.releaseMs))),
          targetSamples(kTwoPi / (nu * tailRecipe.probe.gamma) * tailRecipe.probe.internalRate)
    {
    }

    // The inverse of the env set in settle: with bias 0, alpha 0.45 gives env 1.0, which maps back
    // to 0.45.
    double alphaOf(double env) const { return 0.55 * env - 0.1 + recipe.bias; }

    // Lips settled on their limit cycle at (alpha, beta), at an upward
    // crossing of its mid-level.
    Ringing settle(double alpha, double beta) const
    {
        Ringing r;
        r.lips.prepare(recipe.probe.internalRate);
        r.lips.x = fenwip::model::restDisplacement(alpha, beta) + recipe.probe.startOffset;
        r.env = (alpha + 0.1 - recipe.bias) / 0.55;
        // The lips settle ten times as long as a plain probe, so the cycle is fully formed before
        // the ring-down starts.
        for (int i = 0; i < 10 * recipe.probe.settleSamples; ++i)
            r.lips.stepSubdivided(alpha, beta, recipe.probe.gamma, substeps);
        double low = r.lips.x, high = r.lips.x;
        for (int i = 0; i < recipe.probe.windowSamples; ++i)
        {
            r.lips.stepSubdivided(alpha, beta, recipe.probe.gamma, substeps);
            low = std::min(low, r.lips.x);
            high = std::max(high, r.lips.x);
        }
        // The mid-level comes from a whole window of the settled cycle. The next loop steps on to
        // its next upward crossing, so the first measured cycle starts at a crossing. If none
        // comes within a window, it starts wherever the loop stopped.
        r.level = 0.5 * (low + high);
        for (int i = 0; i < recipe.probe.windowSamples; ++i)
        {
            const double before = r.lips.x;
            r.lips.stepSubdivided(alpha, beta, recipe.probe.gamma, substeps);
            if (before < r.level && r.lips.x >= r.level)
                break;
        }
        return r;
    }

    // One cycle at tension beta from r, as the envelope keeps falling.
    Cycle run(Ringing& r, double beta) const
    {
        Cycle c;
        c.low = c.high = r.lips.x;
        bool wentBelow = false;
        // A cycle that has not closed within about twenty target periods keeps samples at -1,
        // which counts as never closing.
        const int limit = 20 * static_cast<int>(targetSamples) + 2;
        for (int i = 1; i < limit; ++i)
        {
            const double before = r.lips.x;
            r.env *= keep;
            r.lips.stepSubdivided(alphaOf(r.env), beta, recipe.probe.gamma, substeps);
            c.low = std::min(c.low, r.lips.x);
            c.high = std::max(c.high, r.lips.x);
            // The lips must first dip 0.02 below the level before a rising crossing can close the
            // cycle, so the start, which sits on the level, does not end it at once.
            wentBelow = wentBelow || r.lips.x < r.level - 0.02;
            if (wentBelow && before < r.level && r.lips.x >= r.level)
            {
                // Steps are counted from 1, so the crossing lies (i-1) plus the interpolated
                // fraction samples after the start.
                c.samples = (i - 1) + (r.level - before) / (r.lips.x - before);
                return c;
            }
        }
        return c;
    }

    // The tension whose cycle from r lasts the wanted period: a longer cycle
    // (or one that never closes) needs more.
    double holdingTension(const Ringing& r) const
    {
        // A cycle that is too long or never closes means more tension is needed, so low moves up.
        // Forty-eight halvings shrink the 2.1-wide interval to about 7e-15.
        double low = kLowestTension, high = kHighestTension;
        for (int i = 0; i < recipe.bisections; ++i)
        {
            const double mid = 0.5 * (low + high);
            // Each trial runs on a copy, so r stays at the cycle start for every bisection step.
            Ringing trial = r;
            const Cycle c = run(trial, mid);
            if (c.samples < 0.0 || c.samples > targetSamples)
                low = mid;
            else
                high = mid;
        }
        return 0.5 * (low + high);
    }

    bool held(const Cycle& c) const
    {
        // With a target of 100.5 samples and tolerance 0.01, a held cycle lasts between about 99.5
        // and 101.5 samples.
        return c.samples > 0.0 && std::fabs(c.samples - targetSamples) <= recipe.periodTolerance * targetSamples;
    }

private:
    const TailRecipe& recipe;
    int substeps;
    double keep;
    double targetSamples;
};

} // namespace

std::vector<TailPoint> ringDown(double nu, double startAlpha, double startBeta, double stopAlpha,
                                const TailRecipe& recipe)
{
    std::vector<TailPoint> cycles;
    // A non-positive or NaN nu, or a non-finite start, gives an empty ring-down.
    if (!(nu > 0.0) || !std::isfinite(startAlpha) || !std::isfinite(startBeta))
        return cycles;
    const RingDown ring(nu, recipe);
    Ringing r = ring.settle(startAlpha, startBeta);
    for (int k = 0; k < recipe.maxCycles; ++k)
    {
        const double beta = ring.holdingTension(r);
        const double alphaBefore = ring.alphaOf(r.env);
        // The chosen tension is run again on r itself, which advances the real state and the
        // envelope by one cycle.
        const Cycle c = ring.run(r, beta);
        if (!ring.held(c))
            break;
        // The activation is taken midway between the cycle's start and its end.
        const double alpha = 0.5 * (alphaBefore + ring.alphaOf(r.env));
        cycles.push_back({alpha, beta});
        // The next cycle's mid-level follows this cycle's extremes, because the cycle changes as
        // the activation falls.
        r.level = 0.5 * (c.low + c.high);
        // The cycle that crosses stopAlpha is still recorded before the loop stops.
        if (alpha < stopAlpha)
            break;
    }
    return cycles;
}

double tensionAt(const std::vector<TailPoint>& cycles, double alpha)
{
    if (cycles.empty())
        return std::numeric_limits<double>::quiet_NaN();
    // The cycles fall in activation, so anything at or above the first one takes the first
    // tension.
    if (alpha >= cycles.front().alpha)
        return cycles.front().beta;
    for (std::size_t i = 1; i < cycles.size(); ++i)
    {
        const TailPoint& a = cycles[i - 1];
        const TailPoint& b = cycles[i];
        if (alpha >= b.alpha)
            return a.beta + (b.beta - a.beta) * (a.alpha - alpha) / (a.alpha - b.alpha);
    }
    return cycles.back().beta;
}

} // namespace atlasgen
