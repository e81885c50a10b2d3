/*
 * Builds the document's "variation" block from a rendered song. For each type it summarises every
 * rendition's average pitch, log duration and peak level as mean and sample SD. From the
 * renditions flagged hasModel it builds a mean pitch shape and three principal modes: shapeOf
 * resamples each contour, and principalModes runs power iteration on the deviations' covariance,
 * deflating through orthonormalise. Each modelled rendition gets scores, its projection on a mode
 * divided by that mode's SD. All values are rounded as written, and the JSON keeps key insertion
 * order.
 */
#include "bankgen/VariationModel.h"

#include "bankgen/RuleAnchors.h"

#include <algorithm>
#include <cmath>

namespace bankgen {

namespace {

using Curve = std::array<double, kModelPoints>;

struct MeanSd
{
    double mean = 0.0;
    double sd = 0.0;
};

// Empty input gives 0 and 0, and a single value gives SD 0. Otherwise the SD divides by n-1; for
// example, {1, 3} gives mean 2 and SD 1.414.
MeanSd meanSd(const std::vector<double>& values)
{
    MeanSd out;
    if (values.empty())
        return out;
    for (double v : values)
        out.mean += v;
    out.mean /= static_cast<double>(values.size());
    if (values.size() > 1)
    {
        double sq = 0.0;
        for (double v : values)
            sq += (v - out.mean) * (v - out.mean);
        out.sd = std::sqrt(sq / static_cast<double>(values.size() - 1));
    }
    return out;
}

// The pitch shape of a rendition: cents about its own mean at 48 points.
Curve shapeOf(const SyllableDraft& s)
{
    // Needs at least two samples, since it reads cents[k + 1].
    std::vector<double> cents;
    for (double f : s.fHz)
        cents.push_back(hzToCents(f));
    double mean = 0.0;
    for (double c : cents)
        mean += c;
    mean /= static_cast<double>(cents.size());
    Curve curve{};
    const double last = static_cast<double>(cents.size() - 1);
    for (int p = 0; p < kModelPoints; ++p)
    {
        // Linear resampling. For example, with 97 samples point 47 falls at x = 96; k is clamped
        // to 95 and frac is 1, which gives cents[96].
        const double x = last * p / (kModelPoints - 1);
        const auto k = static_cast<std::size_t>(std::min(x, last - 1.0));
        const double frac = x - static_cast<double>(k);
        // The mean taken off is that of the raw samples, not of the 48 resampled points.
        curve[static_cast<std::size_t>(p)] = cents[k] + frac * (cents[k + 1] - cents[k]) - mean;
    }
    return curve;
}

double dot(const Curve& a, const Curve& b)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += a[i] * b[i];
    return sum;
}

// Makes v orthogonal to the given modes and of unit length; false when
// nothing is left of it.
bool orthonormalise(Curve& v, const std::vector<Curve>& modes)
{
    // Subtracts v's component along each mode in turn. This relies on the modes already being unit
    // length and mutually orthogonal.
    for (const Curve& m : modes)
    {
        const double along = dot(v, m);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] -= along * m[i];
    }
    const double norm = std::sqrt(dot(v, v));
    if (norm < 1e-9)
        return false;
    for (double& x : v)
        x /= norm;
    return true;
}

// Principal modes by power iteration with deflation; deterministic start.
void principalModes(const std::vector<Curve>& deviations, std::vector<Curve>& modes, std::vector<double>& variances)
{
    // Dividing by n-1 makes apply(v) the sample covariance times v; with zero or one deviation it
    // divides by 1.
    const double dof = deviations.size() > 1 ? static_cast<double>(deviations.size() - 1) : 1.0;
    auto apply = [&](const Curve& v) {
        Curve out{};
        for (const Curve& d : deviations)
        {
            const double along = dot(d, v) / dof;
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] += along * d[i];
        }
        return out;
    };
    for (int m = 0; m < kModelModes; ++m)
    {
        Curve v{};
        // A fixed cosine start vector that differs per mode, so the same input always gives the
        // same modes.
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = std::cos(0.1 * static_cast<double>((m + 1) * (i + 1)));
        orthonormalise(v, modes);
        double variance = 0.0;
        for (int iteration = 0; iteration < 300; ++iteration)
        {
            Curve next = apply(v);
            // When nothing remains outside the earlier modes, for example when there are no
            // deviations, the mode keeps its start vector with variance 0.
            if (!orthonormalise(next, modes))
            {
                variance = 0.0;
                break;
            }
            v = next;
            // With v of unit length, v·Cv is the variance along v. The loop runs a fixed 300
            // iterations with no convergence test.
            variance = dot(v, apply(v));
        }
        // A fixed sign: the largest component positive.
        const auto largest = std::max_element(v.begin(), v.end(), [](double x, double y) { return std::fabs(x) < std::fabs(y); });
        if (*largest < 0.0)
            for (double& x : v)
                x = -x;
        modes.push_back(v);
        // Clamps tiny negative values from rounding to zero.
        variances.push_back(std::max(0.0, variance));
    }
}

nlohmann::ordered_json pair(const MeanSd& ms, int decimals)
{
    return nlohmann::ordered_json::array({roundTo(ms.mean, decimals), roundTo(ms.sd, decimals)});
}

nlohmann::ordered_json curveJson(const Curve& c, int decimals)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (double v : c)
        out.push_back(roundTo(v, decimals) + 0.0); // + 0.0 folds -0 into 0
    return out;
}

} // namespace

VariationFit fitVariation(const BankRecipe& recipe, const SongDraft& song)
{
    VariationFit fit;
    // resize zero-fills, so syllables without hasModel keep all-zero scores.
    fit.scores.resize(song.syllables.size());
    nlohmann::ordered_json types = nlohmann::ordered_json::array();
    std::vector<double> noteSds, durSds, peakSds;

    for (std::size_t t = 0; t < recipe.types.size(); ++t)
    {
        std::vector<double> notes, durs, peaks;
        std::vector<std::size_t> fitted;
        for (std::size_t i = 0; i < song.syllables.size(); ++i)
        {
            const SyllableDraft& s = song.syllables[i];
            if (s.type != static_cast<int>(t))
                continue;
            notes.push_back(s.anchors[control::kRuleAverage]);
            // The log of length/1000; for example, a length of 100 gives about -2.303.
            durs.push_back(std::log(s.length / 1000.0));
            // Peak level in dB from the largest amplitude, which must be present and positive.
            peaks.push_back(20.0 * std::log10(*std::max_element(s.a.begin(), s.a.end())));
            if (s.hasModel)
                fitted.push_back(i);
        }
        const MeanSd note = meanSd(notes), dur = meanSd(durs), peak = meanSd(peaks);
        noteSds.push_back(note.sd);
        durSds.push_back(dur.sd);
        peakSds.push_back(peak.sd);

        std::vector<Curve> shapes;
        Curve mean{};
        for (std::size_t i : fitted)
        {
            shapes.push_back(shapeOf(song.syllables[i]));
            for (std::size_t p = 0; p < mean.size(); ++p)
                mean[p] += shapes.back()[p] / static_cast<double>(fitted.size());
        }
        std::vector<Curve> deviations;
        for (const Curve& shape : shapes)
        {
            Curve d{};
            for (std::size_t p = 0; p < d.size(); ++p)
                d[p] = shape[p] - mean[p];
            deviations.push_back(d);
        }
        std::vector<Curve> modes;
        std::vector<double> variances;
        principalModes(deviations, modes, variances);

        nlohmann::ordered_json modesJson = nlohmann::ordered_json::array();
        nlohmann::ordered_json sdJson = nlohmann::ordered_json::array();
        for (int m = 0; m < kModelModes; ++m)
        {
            modesJson.push_back(curveJson(modes[static_cast<std::size_t>(m)], 5));
            sdJson.push_back(roundTo(std::sqrt(variances[static_cast<std::size_t>(m)]), 3));
        }
        for (std::size_t k = 0; k < fitted.size(); ++k)
            for (int m = 0; m < kModelModes; ++m)
            {
                const double sd = std::sqrt(variances[static_cast<std::size_t>(m)]);
                const double along = dot(deviations[k], modes[static_cast<std::size_t>(m)]);
                // Score in mode SDs, set to 0 when the SD is at most 1e-6; adding 0.0 folds -0
                // into 0.
                fit.scores[fitted[k]][static_cast<std::size_t>(m)] = sd > 1e-6 ? roundTo(along / sd, 4) + 0.0 : 0.0;
            }

        nlohmann::ordered_json type;
        type["id"] = t;
        type["label"] = recipe.types[t].label;
        type["renditions"] = notes.size();
        type["fitted_on"] = fitted.size();
        type["note"] = pair(note, 1);
        type["logdur"] = pair(dur, 4);
        type["peak_db"] = pair(peak, 2);
        type["mean"] = curveJson(mean, 2);
        type["modes"] = modesJson;
        type["mode_sd"] = sdJson;
        types.push_back(type);
    }

    fit.block["format"] = "fenwip.variation_model";
    fit.block["version"] = 1;
    fit.block["points"] = kModelPoints;
    fit.block["settings"] = {{"modes", kModelModes},
                             {"curve", "cents about each rendition's mean, resampled to the points"}};
    // Medians taken across types of each type's SD.
    fit.block["spread_median"] = {{"note", roundTo(control::medianOf(noteSds), 1)},
                                  {"logdur", roundTo(control::medianOf(durSds), 4)},
                                  {"peak_db", roundTo(control::medianOf(peakSds), 2)}};
    fit.block["types"] = types;
    return fit;
}

} // namespace bankgen
