#include "bankgen/CentreFit.h"

#include "bankgen/Contour.h"
#include "bankgen/RuleAnchors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

namespace bankgen {

namespace {

constexpr int kRules = control::kRuleCount;
constexpr double kMargin = 0.5; // cents kept between any syllable and a band

using Vec3 = std::array<double, 3>;

double median(std::vector<double> values)
{
    return control::medianOf(std::move(values));
}

control::RuleValues anchorMedians(const SongDraft& song)
{
    control::RuleValues result{};
    for (int r = 0; r < kRules; ++r)
    {
        std::vector<double> values;
        for (const SyllableDraft& s : song.syllables)
            values.push_back(s.anchors[static_cast<std::size_t>(r)]);
        result[static_cast<std::size_t>(r)] = median(values);
    }
    return result;
}

void render(const BankRecipe& recipe, double centreCents, SongDraft& song, SyllableDraft& s)
{
    renderSyllable(recipe.types[static_cast<std::size_t>(s.type)], song.voices[static_cast<std::size_t>(s.type)],
                   song.knobs, centreCents + song.offsetCents, s);
}

// Spread of rule, steady and landing medians above the average median.
Vec3 spreads(const control::RuleValues& medians)
{
    return {medians[0] - medians[3], medians[1] - medians[3], medians[2] - medians[3]};
}

// Finds the knob value in [lo, hi] where error(knob), rising with the knob,
// crosses zero; an end of the range when it does not.
double bisect(double lo, double hi, const std::function<double(double)>& error)
{
    for (int i = 0; i < 30; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        if (error(mid) > 0.0)
            hi = mid;
        else
            lo = mid;
    }
    return 0.5 * (lo + hi);
}

// Tunes the bank-wide shape knobs so the medians of rule, steady and landing
// sit about as far from the average median as the recipe's centres do: the
// curvature moves the steady anchor, the tail the landing, the loudness tilt
// the rule anchor. Then the bank's pitch is offset onto the average centre.
void calibrateKnobs(const BankRecipe& recipe, double centreCents, SongDraft& song)
{
    const Vec3 wanted = spreads(recipe.centres);
    auto error = [&](int which) {
        renderSong(recipe, centreCents, song);
        return spreads(anchorMedians(song))[static_cast<std::size_t>(which)] - wanted[static_cast<std::size_t>(which)];
    };
    for (int round = 0; round < 4; ++round)
    {
        song.knobs.curveBias = bisect(0.5, 3.0, [&](double v) { song.knobs.curveBias = v; return error(1); });
        song.knobs.tailCents = bisect(-500.0, 500.0, [&](double v) { song.knobs.tailCents = v; return error(2); });
        song.knobs.ampTilt = bisect(-4.0, 4.0, [&](double v) { song.knobs.ampTilt = v; return error(0); });
    }
    for (int pass = 0; pass < 3; ++pass)
    {
        renderSong(recipe, centreCents, song);
        song.offsetCents += recipe.centres[3] - anchorMedians(song)[3];
    }
    renderSong(recipe, centreCents, song);
}

struct Bands
{
    control::RuleValues lo{};
    control::RuleValues hi{};
    std::array<int, kRules> wantBelow{}; // non-pivot syllables below each band
};

bool inAnyBand(const Bands& bands, const control::RuleValues& v, double shift, double margin = kMargin)
{
    for (std::size_t r = 0; r < kRules; ++r)
        if (v[r] + shift >= bands.lo[r] - margin && v[r] + shift <= bands.hi[r] + margin)
            return true;
    return false;
}

// Shifted anchors clear of every band with room for the rounding of a render.
bool clearAfterShift(const Bands& bands, const control::RuleValues& v, double shift)
{
    return !inAnyBand(bands, v, shift, kMargin + 0.1);
}

// Per rule, the syllables below its band, not counting that rule's pivots.
std::array<int, kRules> countBelow(const Bands& bands, const SongDraft& song)
{
    std::array<int, kRules> below{};
    for (const SyllableDraft& s : song.syllables)
        for (std::size_t r = 0; r < kRules; ++r)
            if (s.pivotRule != static_cast<int>(r))
                below[r] += s.anchors[r] < bands.lo[r] ? 1 : 0;
    return below;
}

void shiftSyllable(const BankRecipe& recipe, double centreCents, SongDraft& song, SyllableDraft& s, double shift,
                   const Bands& bands)
{
    s.shiftCents += shift;
    render(recipe, centreCents, song, s);
    if (inAnyBand(bands, s.anchors, 0.0))
        throw CentreFitError(recipe.name + ": a shifted syllable landed in a band");
}

void clearBands(const BankRecipe& recipe, double centreCents, SongDraft& song, const Bands& bands)
{
    for (SyllableDraft& s : song.syllables)
    {
        if (s.pivotRule >= 0 || !inAnyBand(bands, s.anchors, 0.0))
            continue;
        for (int step = 1; step < 400; ++step)
        {
            const double shift = (step % 2 == 1 ? 1.0 : -1.0) * 2.0 * ((step + 1) / 2);
            if (clearAfterShift(bands, s.anchors, shift))
            {
                shiftSyllable(recipe, centreCents, song, s, shift, bands);
                break;
            }
        }
    }
}

// The changes a balancing move may make to a syllable's shape before it is
// shifted: steeper or flatter sweeps, a larger or smaller tail, a louder top
// or bottom. Each moves the four anchors by different amounts.
std::vector<SyllableDraft> shapeVariants(const BankRecipe& recipe, double centreCents, SongDraft& song,
                                         const SyllableDraft& s)
{
    std::vector<SyllableDraft> variants{s};
    const bool sweep = recipe.types[static_cast<std::size_t>(s.type)].kind <= Kind::DoubleSwipe;
    auto add = [&](double curveMul, double tailAdd, double tiltAdd) {
        SyllableDraft v = s;
        v.curveMul *= curveMul;
        v.tailAdd += tailAdd;
        v.tiltAdd += tiltAdd;
        render(recipe, centreCents, song, v);
        variants.push_back(std::move(v));
    };
    if (sweep)
    {
        for (double m : {0.4, 0.6, 0.8, 1.25, 1.6, 2.5})
            add(m, 0.0, 0.0);
        for (double t : {-300.0, -150.0, -75.0, 75.0, 150.0, 300.0})
            add(1.0, t, 0.0);
        for (double m : {0.6, 1.6})
            for (double t : {-150.0, 150.0})
                add(m, t, 0.0);
    }
    for (double t : {-4.0, -2.0, -1.0, 1.0, 2.0, 4.0})
        add(1.0, 0.0, t);
    return variants;
}

struct Move
{
    int score = 0;
    double shift = 0.0;
    int variant = 0;
    SyllableDraft* syllable = nullptr;
};

// The best single change: a pitch shift of one syllable, with shapesToo after
// one of its shape variants. Keeps every anchor out of its band.
Move findBestMove(const BankRecipe& recipe, double centreCents, SongDraft& song, const Bands& bands,
                  const std::array<int, kRules>& deficit, int total, bool shapesToo, SyllableDraft& chosen)
{
    Move best;
    best.score = total;
    for (SyllableDraft& s : song.syllables)
    {
        if (s.pivotRule >= 0)
            continue;
        const std::vector<SyllableDraft> variants =
            shapesToo ? shapeVariants(recipe, centreCents, song, s) : std::vector<SyllableDraft>{s};
        for (std::size_t v = 0; v < variants.size(); ++v)
        {
            const control::RuleValues& now = variants[v].anchors;
            for (int step = 0; step <= 300; ++step)
                for (double sign : {1.0, -1.0})
                {
                    if (step == 0 && (v == 0 || sign < 0))
                        continue;
                    const double shift = sign * 2.0 * step;
                    if (!clearAfterShift(bands, now, shift))
                        continue;
                    int score = 0;
                    for (std::size_t r = 0; r < kRules; ++r)
                    {
                        const int was = s.anchors[r] < bands.lo[r] ? 1 : 0;
                        const int after = now[r] + shift < bands.lo[r] ? 1 : 0;
                        score += std::abs(deficit[r] - (after - was));
                    }
                    // Ties: plain shifts before shape changes, then small shifts.
                    const bool plainer = (v == 0) && best.variant != 0;
                    const bool samePlainness = (v == 0) == (best.variant == 0);
                    if (score < best.score
                        || (score == best.score && best.syllable != nullptr
                            && (plainer || (samePlainness && std::fabs(shift) < std::fabs(best.shift)))))
                    {
                        best = {score, shift, static_cast<int>(v), &s};
                        chosen = variants[v];
                    }
                }
        }
    }
    return best;
}

// Greedy: change one syllable at a time so that the counts below every band
// come closest to what the medians need. Pitch shifts alone are cheap to try;
// shape changes are tried only when no shift helps.
void balanceCounts(const BankRecipe& recipe, double centreCents, SongDraft& song, const Bands& bands)
{
    for (int move = 0; move < 3000; ++move)
    {
        const auto below = countBelow(bands, song);
        std::array<int, kRules> deficit{};
        int total = 0;
        for (std::size_t r = 0; r < kRules; ++r)
        {
            deficit[r] = bands.wantBelow[r] - below[r];
            total += std::abs(deficit[r]);
        }
        if (total == 0)
            return;

        SyllableDraft chosen;
        Move best = findBestMove(recipe, centreCents, song, bands, deficit, total, false, chosen);
        if (best.syllable == nullptr)
            best = findBestMove(recipe, centreCents, song, bands, deficit, total, true, chosen);
        if (best.syllable == nullptr)
            {
            std::string counts;
            for (int d : deficit)
                counts += " " + std::to_string(d);
            throw CentreFitError(recipe.name + ": the anchor counts cannot be balanced (short by" + counts + ")");
        }
        *best.syllable = chosen;
        shiftSyllable(recipe, centreCents, song, *best.syllable, best.shift, bands);
    }
    throw CentreFitError(recipe.name + ": balancing the anchor counts did not finish");
}

// Makes s carry the median of rule r: shifts it so that its rounded anchor is
// exactly target while its other anchors stay out of their bands.
bool placePivot(const BankRecipe& recipe, double centreCents, SongDraft& song, SyllableDraft& s, int r,
                double target, const Bands& bands)
{
    const auto rule = static_cast<std::size_t>(r);
    const SyllableDraft before = s;
    for (int attempt = 0; attempt < 40; ++attempt)
    {
        const control::RuleValues exact = measureAnchors(s.fHz, s.a, s.spanLo, s.spanHi);
        // Rounding of the written contour moves the anchor by a little more
        // or less than the shift; dither the step when the plain one stalls.
        s.shiftCents += (target - exact[rule]) + 0.0007 * (attempt % 5 == 4 ? attempt : 0);
        render(recipe, centreCents, song, s);
        if (s.anchors[rule] == target)
        {
            bool clear = true;
            for (std::size_t q = 0; q < kRules; ++q)
                if (q != rule && s.anchors[q] >= bands.lo[q] - kMargin && s.anchors[q] <= bands.hi[q] + kMargin)
                    clear = false;
            if (!clear)
                break;
            s.pivotRule = r;
            return true;
        }
    }
    s = before;
    return false;
}

// For each rule: two syllables on the bank's own centre and one on the merged
// centre, taken from syllables whose other anchors stay clear of their bands
// after the shift, the smallest shifts first.
void placePivots(const BankRecipe& recipe, const control::RuleValues& merged, double centreCents, SongDraft& song,
                 const Bands& bands)
{
    for (std::size_t r = 0; r < kRules; ++r)
    {
        const double targets[] = {recipe.centres[r], recipe.centres[r], merged[r]};
        for (double target : targets)
        {
            std::vector<std::pair<double, SyllableDraft*>> candidates;
            for (SyllableDraft& s : song.syllables)
            {
                if (s.pivotRule >= 0)
                    continue;
                const double shift = target - s.anchors[r];
                bool clear = true;
                for (std::size_t q = 0; q < kRules; ++q)
                    if (q != r && s.anchors[q] + shift >= bands.lo[q] - 3.0 && s.anchors[q] + shift <= bands.hi[q] + 3.0)
                        clear = false;
                if (clear)
                    candidates.emplace_back(std::fabs(shift), &s);
            }
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const auto& x, const auto& y) { return x.first < y.first; });
            bool placed = false;
            for (const auto& candidate : candidates)
                if ((placed = placePivot(recipe, centreCents, song, *candidate.second, static_cast<int>(r), target, bands)))
                    break;
            if (!placed)
                throw CentreFitError(recipe.name + ": no syllable can carry a centre");
        }
    }
}

} // namespace

void fitCentres(const BankRecipe& recipe, const control::RuleValues& otherCentres,
                const control::RuleValues& merged, double centreCents, SongDraft& song)
{
    calibrateKnobs(recipe, centreCents, song);

    // For each rule: the bank whose centre is the lower end of the band keeps
    // N/2 - 1 syllables below it, the other N/2 - 2; with the pivots on the
    // band's ends and in it, the three medians then fall on the pivots.
    Bands bands;
    const int half = recipe.syllables / 2;
    for (std::size_t r = 0; r < kRules; ++r)
    {
        const bool ownIsLow = recipe.centres[r] < otherCentres[r];
        bands.lo[r] = std::min(recipe.centres[r], otherCentres[r]);
        bands.hi[r] = std::max(recipe.centres[r], otherCentres[r]);
        bands.wantBelow[r] = ownIsLow ? half - 1 : half - 2;
        if (!(merged[r] > bands.lo[r] && merged[r] < bands.hi[r]))
            throw std::runtime_error("a merged centre lies outside its band");
    }
    clearBands(recipe, centreCents, song, bands);
    placePivots(recipe, merged, centreCents, song, bands);
    balanceCounts(recipe, centreCents, song, bands);
}

} // namespace bankgen
