/*
 * Lays out a synthetic song from a bank recipe with one shared random generator, in the order
 * layOutSong calls the stages. It draws a voice per type, splits the syllable count into phrases,
 * places alarms and then the other types, draws each syllable's jitter, then its length, then its
 * onset, and finally sets the ear and model flags. Each stage reads fields that earlier stages
 * wrote into the SongDraft, and every stage consumes draws from the same Rng. Moving a call or
 * adding a draw therefore changes every later value for a given seed. Stages throw when the recipe
 * cannot be met.
 */
#include "bankgen/SongLayout.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace bankgen {

using fenwip::dsp::Rng;

namespace {

double between(Rng& rng, double lo, double hi)
{
    // Maps rng.uniform() linearly onto lo..hi; for example, a draw of 0.25 between 2 and 6 gives
    // 3.
    return lo + (hi - lo) * rng.uniform();
}

template <typename T>
void shuffle(std::vector<T>& items, Rng& rng)
{
    // Walks from the back, swapping slot i-1 with slot rng.below(i). Lists of zero or one item are
    // left as they are and use no draws.
    for (std::size_t i = items.size(); i > 1; --i)
        std::swap(items[i - 1], items[static_cast<std::size_t>(rng.below(static_cast<int>(i)))]);
}

// The settings shared by every kind are drawn first and the kind's own fields after them. Fields a
// kind does not draw keep their TypeVoice defaults; a Peep, for example, keeps depthCents 0.
TypeVoice drawVoice(const TypeRecipe& type, Rng& rng)
{
    TypeVoice v;
    // 320 times a Gaussian draw, clamped to ±750 cents.
    v.baseCents = std::clamp(320.0 * rng.gaussian(), -750.0, 750.0);
    v.peakDb = between(rng, -12.0, -3.0);
    v.attackMs = between(rng, 2.0, 6.0);
    v.releaseMs = between(rng, 6.0, 16.0);
    v.curve = between(rng, 0.7, 1.6);
    v.slopeCents = between(rng, -80.0, 80.0);
    switch (type.kind)
    {
    case Kind::Swipe:
        v.depthCents = between(rng, 700.0, 1400.0);
        v.meanLengthMs = between(rng, 70.0, 150.0);
        break;
    case Kind::HookedSwipe:
        v.depthCents = between(rng, 650.0, 1250.0);
        v.hookCents = between(rng, 150.0, 400.0);
        v.hookAt = between(rng, 0.1, 0.2);
        v.meanLengthMs = between(rng, 90.0, 170.0);
        break;
    case Kind::DoubleSwipe:
        v.depthCents = between(rng, 500.0, 1000.0);
        v.meanLengthMs = between(rng, 130.0, 220.0);
        break;
    case Kind::Peep:
        v.meanLengthMs = between(rng, 50.0, 90.0);
        break;
    case Kind::TwoNote:
        // A coin flip picks the sign, so a two-note interval can step up or down.
        v.depthCents = (rng.below(2) == 0 ? 1.0 : -1.0) * between(rng, 200.0, 500.0);
        v.meanLengthMs = between(rng, 100.0, 180.0);
        break;
    case Kind::Trill:
        v.depthCents = between(rng, 150.0, 350.0);
        v.rateHz = between(rng, 26.0, 44.0);
        v.meanLengthMs = between(rng, 200.0, 350.0);
        break;
    case Kind::Alarm:
        // This replaces the base drawn above with one centred at -450 cents and no clamp. The
        // earlier draw has still been consumed.
        v.baseCents = -450.0 + 120.0 * rng.gaussian();
        v.depthCents = between(rng, 50.0, 130.0);
        v.rateHz = between(rng, 55.0, 85.0);
        v.meanLengthMs = between(rng, 90.0, 200.0);
        break;
    }
    // A hop adds a signed jump on top of whatever kind the type is.
    if (type.hop)
    {
        v.jumpCents = (rng.below(2) == 0 ? 1.0 : -1.0) * between(rng, 250.0, 600.0);
        v.jumpAt = between(rng, 0.35, 0.65);
    }
    return v;
}

std::vector<int> drawPhraseSizes(const BankRecipe& recipe, Rng& rng)
{
    // Integer division, so recipe.phrases must be nonzero. For example, 150 syllables in 10
    // phrases gives a mean of 15 and starting sizes near 13..17, clamped to 10..20.
    const int mean = recipe.syllables / recipe.phrases;
    std::vector<int> sizes(static_cast<std::size_t>(recipe.phrases));
    for (int& size : sizes)
        size = std::clamp(mean - 2 + rng.below(5), 10, 20);
    int total = std::accumulate(sizes.begin(), sizes.end(), 0);
    // Nudges one random phrase by one syllable at a time until the sizes sum to the target, never
    // leaving 10..20. The loop can only finish when recipe.syllables lies between 10 and 20 times
    // recipe.phrases.
    while (total != recipe.syllables)
    {
        int& size = sizes[static_cast<std::size_t>(rng.below(recipe.phrases))];
        if (total < recipe.syllables && size < 20)
        {
            ++size;
            ++total;
        }
        else if (total > recipe.syllables && size > 10)
        {
            --size;
            --total;
        }
    }
    return sizes;
}

// Places the alarm calls: in mid-phrase, at a phrase's end and back to back,
// never first in a phrase. Returns per phrase the positions that are alarms.
std::vector<std::vector<int>> placeAlarms(const BankRecipe& recipe, const std::vector<int>& sizes, Rng& rng)
{
    std::vector<std::vector<int>> positions(sizes.size());
    std::vector<int> phraseOrder(sizes.size());
    std::iota(phraseOrder.begin(), phraseOrder.end(), 0);
    // Each alarm event takes the next phrase in this shuffled order, so a phrase holds at most one
    // event.
    shuffle(phraseOrder, rng);

    // The first `pairs` events hold two back-to-back calls. For example, 13 alarms gives 2 pairs
    // (4 calls) and 9 singles, so 11 events need at least 11 phrases.
    const int pairs = std::max(1, recipe.alarms / 6);
    int left = recipe.alarms;
    std::size_t next = 0;
    for (int event = 0; left > 0; ++event)
    {
        if (next >= phraseOrder.size())
            throw std::runtime_error("more alarm events than phrases");
        const int p = phraseOrder[next++];
        const int size = sizes[static_cast<std::size_t>(p)];
        const int calls = (event < pairs && left >= 2) ? 2 : 1;
        // Even events go at the phrase's end and odd events go mid-phrase.
        const bool atEnd = event % 2 == 0;
        // At the end, a pair in a 14-syllable phrase takes 12 and 13. Mid-phrase, first is 2 +
        // below(9), so the calls start no earlier than index 2 and leave later positions for other
        // types.
        const int first = atEnd ? size - calls : 2 + rng.below(std::max(1, size - calls - 3));
        for (int c = 0; c < calls; ++c)
            positions[static_cast<std::size_t>(p)].push_back(first + c);
        left -= calls;
    }
    return positions;
}

// Which type sings each position, phrase by phrase. Repeats of a type are
// grouped, as a finch repeats a syllable before moving on.
void assignTypes(const BankRecipe& recipe, SongDraft& song, Rng& rng)
{
    std::vector<int> alarmTypes;
    std::vector<int> otherTypes;
    // Each type index enters its pool once per rendition it needs, so the pools together hold one
    // entry per syllable.
    for (std::size_t t = 0; t < recipe.types.size(); ++t)
        for (int i = 0; i < recipe.types[t].count; ++i)
            (recipe.types[t].kind == Kind::Alarm ? alarmTypes : otherTypes).push_back(static_cast<int>(t));
    shuffle(alarmTypes, rng);
    shuffle(otherTypes, rng);

    // Alarm positions are fixed first; every other position is filled from the shuffled non-alarm
    // pool in song order. at() throws if the pool runs short.
    const auto alarmAt = placeAlarms(recipe, song.phraseSizes, rng);
    std::size_t nextAlarm = 0;
    std::size_t nextOther = 0;
    std::vector<int> rank(recipe.types.size());
    for (std::size_t p = 0; p < song.phraseSizes.size(); ++p)
    {
        const int size = song.phraseSizes[p];
        std::vector<int> others;
        for (int j = 0; j < size; ++j)
            if (std::find(alarmAt[p].begin(), alarmAt[p].end(), j) == alarmAt[p].end())
                others.push_back(otherTypes.at(nextOther++));
        // Gives every type a fresh rank for this phrase. All copies of a type share that rank, so
        // the sort brings them together. Types that draw equal ranks keep their pool order under
        // stable_sort.
        for (int& r : rank)
            r = rng.below(1000);
        std::stable_sort(others.begin(), others.end(),
                         [&](int x, int y) { return rank[static_cast<std::size_t>(x)] < rank[static_cast<std::size_t>(y)]; });
        std::size_t o = 0;
        for (int j = 0; j < size; ++j)
        {
            SyllableDraft s;
            s.phrase = static_cast<int>(p);
            s.indexInPhrase = j;
            const bool alarm = std::find(alarmAt[p].begin(), alarmAt[p].end(), j) != alarmAt[p].end();
            // Alarm types are taken from their shuffled pool in the order their positions appear.
            s.type = alarm ? alarmTypes.at(nextAlarm++) : others[o++];
            song.syllables.push_back(s);
        }
    }
}

// Per-syllable draws in a fixed order; the scales are centred on 1 and the pitch jitter on 0
// cents.
void drawJitter(SyllableDraft& s, Rng& rng)
{
    s.pitchJitter = 35.0 * rng.gaussian();
    s.depthScale = 1.0 + 0.07 * rng.gaussian();
    s.curveScale = 1.0 + 0.05 * rng.gaussian();
    s.phase = rng.uniform();
    s.levelJitterDb = 1.5 * rng.gaussian();
    s.jumpShift = 0.04 * rng.gaussian();
}

// Natural lengths, then the recipe's shortest and longest exactly once each
// at least, and the exact total.
void drawLengths(const BankRecipe& recipe, SongDraft& song, Rng& rng)
{
    // lo and hi are each reserved for one syllable; every other length is kept strictly between
    // them.
    const int lo = recipe.shortestContour;
    const int hi = recipe.longestContour;
    std::vector<double> natural;
    for (SyllableDraft& s : song.syllables)
    {
        const double mean = song.voices[static_cast<std::size_t>(s.type)].meanLengthMs;
        // Log-normal spread about the type's mean length, a factor of exp(0.15 g).
        natural.push_back(mean * std::exp(0.15 * rng.gaussian()));
    }

    // Returns the index of the syllable of this kind with the largest (or smallest) natural
    // length, or -1 if the kind is absent.
    auto pick = [&](Kind kind, bool longest) {
        int best = -1;
        for (std::size_t i = 0; i < natural.size(); ++i)
        {
            if (recipe.types[static_cast<std::size_t>(song.syllables[i].type)].kind != kind)
                continue;
            if (best < 0 || (longest ? natural[i] > natural[static_cast<std::size_t>(best)]
                                     : natural[i] < natural[static_cast<std::size_t>(best)]))
                best = static_cast<int>(i);
        }
        return best;
    };
    const int longest = pick(Kind::Trill, true);
    const int shortest = pick(Kind::Peep, false);
    if (longest < 0 || shortest < 0)
        throw std::runtime_error("a bank needs a trill and a peep for its extremes");

    double naturalRest = 0.0;
    for (std::size_t i = 0; i < natural.size(); ++i)
        if (static_cast<int>(i) != longest && static_cast<int>(i) != shortest)
            naturalRest += natural[i];
    // Scales the other natural lengths onto the points left after the two extremes. For example,
    // 15000 points with lo 20 and hi 400 leaves 14580 to spread over the rest.
    const double scale = static_cast<double>(recipe.contourPoints - lo - hi) / naturalRest;

    int total = 0;
    std::vector<int> adjustable;
    for (std::size_t i = 0; i < natural.size(); ++i)
    {
        int length = static_cast<int>(std::lround(natural[i] * scale));
        if (static_cast<int>(i) == longest)
            length = hi;
        else if (static_cast<int>(i) == shortest)
            length = lo;
        else
        {
            // Clamping inside (lo, hi) keeps the trill and the peep the only syllables at the
            // extremes.
            length = std::clamp(length, lo + 1, hi - 1);
            adjustable.push_back(static_cast<int>(i));
        }
        song.syllables[i].length = length;
        total += length;
    }
    shuffle(adjustable, rng);
    // Steps round the shuffled adjustable syllables, one point each, until the total matches. This
    // needs at least one adjustable syllable, and the target must be reachable within lo+1..hi-1.
    for (std::size_t k = 0; total != recipe.contourPoints; k = (k + 1) % adjustable.size())
    {
        int& length = song.syllables[static_cast<std::size_t>(adjustable[k])].length;
        if (total < recipe.contourPoints && length < hi - 1)
        {
            ++length;
            ++total;
        }
        else if (total > recipe.contourPoints && length > lo + 1)
        {
            --length;
            --total;
        }
    }
}

// Gaps of 15 to 90 ms, the recipe's gaps before the alarms, and phrases kept
// between 1.5 and 3.5 s where the gaps allow it.
void placeOnsets(const BankRecipe& recipe, SongDraft& song, Rng& rng)
{
    std::vector<int> alarmGaps = recipe.alarmGaps;
    shuffle(alarmGaps, rng);
    std::size_t nextAlarmGap = 0;

    std::size_t first = 0;
    for (int size : song.phraseSizes)
    {
        // Gap j comes before syllable j. Gap 0 stays 0, so each phrase's first onset is 0 and
        // onsets count from the phrase start.
        std::vector<int> gaps(static_cast<std::size_t>(size), 0);
        std::vector<bool> fixed(static_cast<std::size_t>(size), true);
        int duration = 0;
        for (int j = 0; j < size; ++j)
        {
            const SyllableDraft& s = song.syllables[first + static_cast<std::size_t>(j)];
            duration += s.length;
            if (j == 0)
                continue;
            if (recipe.types[static_cast<std::size_t>(s.type)].kind == Kind::Alarm)
                gaps[static_cast<std::size_t>(j)] = alarmGaps.at(nextAlarmGap++);
            else
            {
                // 16 + floor(62·u^1.2), which leans toward short gaps; for example, u = 0.5 gives
                // 16 + 26 = 42 ms.
                gaps[static_cast<std::size_t>(j)] = 16 + static_cast<int>(62.0 * std::pow(rng.uniform(), 1.2));
                fixed[static_cast<std::size_t>(j)] = false;
            }
            duration += gaps[static_cast<std::size_t>(j)];
        }
        // Each pass moves every free gap by 1 ms toward a duration of 1500..3500, keeping gaps
        // within 15..90. It stops after 200 passes, so a phrase can stay out of range when its
        // free gaps are exhausted.
        for (int pass = 0; pass < 200 && (duration < 1500 || duration > 3500); ++pass)
            for (int j = 1; j < size; ++j)
            {
                int& gap = gaps[static_cast<std::size_t>(j)];
                if (fixed[static_cast<std::size_t>(j)])
                    continue;
                if (duration < 1500 && gap < 90)
                {
                    ++gap;
                    ++duration;
                }
                else if (duration > 3500 && gap > 15)
                {
                    --gap;
                    --duration;
                }
            }
        int t = 0;
        for (int j = 0; j < size; ++j)
        {
            SyllableDraft& s = song.syllables[first + static_cast<std::size_t>(j)];
            t += gaps[static_cast<std::size_t>(j)];
            s.tMs = t;
            t += s.length;
        }
        first += static_cast<std::size_t>(size);
    }
}

void markEarsAndModels(const BankRecipe& recipe, SongDraft& song, Rng& rng)
{
    std::vector<int> candidates;
    for (std::size_t i = 0; i < song.syllables.size(); ++i)
        if (recipe.types[static_cast<std::size_t>(song.syllables[i].type)].kind != Kind::Alarm)
            candidates.push_back(static_cast<int>(i));
    shuffle(candidates, rng);
    for (int e = 0; e < recipe.earFlags; ++e)
        song.syllables[static_cast<std::size_t>(candidates.at(static_cast<std::size_t>(e)))].ear = true;

    // Each type's model is fitted on its first renditions, in proportion to
    // its count; the remainder goes to the largest types.
    std::vector<int> fitted(recipe.types.size());
    int total = 0;
    for (std::size_t t = 0; t < recipe.types.size(); ++t)
    {
        // A floor share of the model quota; for example, count 30, modelled 60 and syllables 300
        // gives 6.
        fitted[t] = recipe.types[t].count * recipe.modelled / recipe.syllables;
        total += fitted[t];
    }
    // Hands out the shortfall one at a time in type order, skipping types already at their count.
    for (std::size_t t = 0; total < recipe.modelled; t = (t + 1) % recipe.types.size())
        if (fitted[t] < recipe.types[t].count)
        {
            ++fitted[t];
            ++total;
        }
    // The earliest renditions in song order take each type's quota.
    for (SyllableDraft& s : song.syllables)
    {
        int& left = fitted[static_cast<std::size_t>(s.type)];
        if (left > 0)
        {
            s.hasModel = true;
            --left;
        }
    }
}

} // namespace

// Returns every syllable with its type, position, jitter, length, onset and flags set. Contours,
// anchors and the fitted fields are left at their defaults.
SongDraft layOutSong(const BankRecipe& recipe, Rng& rng)
{
    SongDraft song;
    for (const TypeRecipe& type : recipe.types)
        song.voices.push_back(drawVoice(type, rng));
    song.phraseSizes = drawPhraseSizes(recipe, rng);
    assignTypes(recipe, song, rng);
    for (SyllableDraft& s : song.syllables)
        drawJitter(s, rng);
    drawLengths(recipe, song, rng);
    placeOnsets(recipe, song, rng);
    markEarsAndModels(recipe, song, rng);
    return song;
}

} // namespace bankgen
