/*
 * Drives the whistle for one audio span. process cuts it into sub-blocks. For each sub-block it
 * hands the events to the playing mode and starts the requested syllables on free or stolen
 * players. It then orders the active players by start serial, glides the anatomy pitch factor,
 * renders every player and reports the loudest. The room runs once over the whole span. prepare
 * must come first: it sizes the per-player scratch contour slots that resampled syllables are
 * written to.
 */
#include "control/SyllableEngine.h"

#include "control/ContourLength.h"
#include "control/ContourResampler.h"
#include "control/SyllableBank.h"
#include "model/anatomy/Bird.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace fenwip::control {

namespace {
bool shapes(const WhistleSettings& settings)
{
    // Shaped rendering needs a bird flagged nonNeutral; anything else renders plain.
    return settings.bird != nullptr && settings.bird->nonNeutral;
}
} // namespace

SyllableEngine::SyllableEngine() : mode_(&modeAB_) {}

void SyllableEngine::prepare(double sampleRate, const SyllableBank* bank, Callback callback, void* callbackUser,
                             std::uint64_t seed)
{
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    contourLogFreq.assign(static_cast<std::size_t>(kPlayers) * kMaxContourPoints, 0.0);
    contourAmp.assign(static_cast<std::size_t>(kPlayers) * kMaxContourPoints, 0.0f);
    mode_->prepare(rate);
    for (auto& p : players)
        p.prepare(rate);
    room_.prepare(rate);
    // A 5 ms release fade is 240 samples at 48000 and never less than 1.
    releaseFadeSamples = static_cast<std::int32_t>(std::max(1L, std::lround(0.005 * rate)));
    reset(1);
    bank_ = bank;
    mode_->setBank(bank);
    callback_ = callback;
    callbackUser_ = callbackUser;
    reset(seed);
}

void SyllableEngine::reset(std::uint64_t seed)
{
    mode_->reset(seed);
    for (auto& p : players)
        p.prepare(rate);
    room_.reset();
    nextSerial = 1;
    renderCount = 0;
}

double SyllableEngine::pitchFactor() const
{
    return std::exp(logPitchFactor);
}

bool SyllableEngine::anyPlayerActive() const
{
    for (const auto& p : players)
        if (p.active)
            return true;
    return false;
}

bool SyllableEngine::needsRingOut() const
{
    return anyPlayerActive() || mode_->activeSingers() > 0 || room_.tailAlive();
}

void SyllableEngine::process(const PlayEvent* events, int nEvents, int nSamples, const WhistleSettings& settings,
                             float* outL, float* outR)
{
    if (nSamples < 1)
    {
        // An empty span clears nothing and gives the room no samples.
        room_.process(outL, outR, 0, settings.room); // only the idle test
        return;
    }
    std::fill(outL, outL + nSamples, 0.0f);
    std::fill(outR, outR + nSamples, 0.0f);
    if (events == nullptr)
        nEvents = 0;

    // Persists across sub-blocks, so each event is handed to the mode exactly once.
    int consumed = 0;
    for (int s = 0; s < nSamples; s += kSubBlock)
    {
        const int n = std::min(kSubBlock, nSamples - s);
        // The last sub-block also takes events whose offsets lie beyond the span.
        runMode(events, nEvents, consumed, s, n, s + n >= nSamples, settings);
        buildRenderOrder();
        updatePitchFactor(n, settings);
        const double factor = std::exp(logPitchFactor);
        // Players render oldest first, in start-serial order.
        for (int k = 0; k < renderCount; ++k)
        {
            SyllablePlayer& p = players[renderOrder[k]];
            if (shapes(settings))
                p.renderShaped(outL + s, outR + s, n, *settings.bird, factor);
            else
                p.renderPlain(outL + s, outR + s, n);
        }
        report(n);
    }
    room_.process(outL, outR, nSamples, settings.room);
}

// Hands the sub-block's events to the mode in segments: a segment ends
// before an all-sound-off (so the syllables it started earlier in the
// sub-block are released too) and after kMaxEvents events (the rest follow in
// the next segment of the same sub-block, so nothing waits for a sub-block
// that may never come).
void SyllableEngine::runMode(const PlayEvent* events, int nEvents, int& consumed, int subStart, int n,
                             bool lastSubBlock, const WhistleSettings& settings)
{
    // Events before the sub-block's end are taken; in the last sub-block every remaining event is.
    const long long limit = lastSubBlock ? LLONG_MAX : static_cast<long long>(subStart) + n;
    const bool modeUsable = bank_ != nullptr && !bank_->syllables.empty();
    int segmentStart = 0;
    for (;;)
    {
        int count = 0;
        while (consumed < nEvents && events[consumed].sampleOffset < limit && count < kMaxEvents)
        {
            const PlayEvent& e = events[consumed];
            if (e.type == PlayEvent::AllSoundOff)
            {
                // Events already gathered go to the mode first. The loop then starts again with
                // this event at count 0, releases all players and passes it on too.
                if (count > 0)
                    break;
                releaseAllPlayers();
            }
            events_[count] = e;
            // Offsets are rebased to the segment's start; earlier ones clamp to 0.
            events_[count].sampleOffset = std::max(0, e.sampleOffset - subStart - segmentStart);
            ++count;
            ++consumed;
        }
        const bool more = consumed < nEvents && events[consumed].sampleOffset < limit;
        // For a sub-block at 256 with segmentStart 0, a next event at 300 ends the segment at 44.
        // A cut made at kMaxEvents on one offset gives an empty segment.
        const int segmentEnd =
            more ? std::clamp(events[consumed].sampleOffset - subStart, segmentStart, n) : n;
        // Without syllables, events are still consumed, so an all-sound-off still releases
        // players.
        if (modeUsable)
        {
            const int made = mode_->process(events_, count, segmentEnd - segmentStart, settings, requests_,
                                            kMaxRequests);
            for (int k = 0; k < made; ++k)
                startRequest(requests_[k], segmentStart, settings);
        }
        segmentStart = segmentEnd;
        if (!more)
            return;
    }
}

void SyllableEngine::releaseAllPlayers()
{
    for (auto& p : players)
        p.beginRelease(releaseFadeSamples);
}

// Returns the first inactive slot, or else the oldest active one, which is restarted in place.
// With 28 or more active voices, the oldest one not yet releasing also starts fading. For example,
// with 30 active and slot 30 free, slot 30 is returned and the oldest sounding voice fades out.
int SyllableEngine::choosePlayer()
{
    int activeCount = 0;
    int oldestSounding = -1;
    int oldest = 0;
    int firstFree = -1;
    for (int k = 0; k < kPlayers; ++k)
    {
        const SyllablePlayer& p = players[k];
        if (!p.active)
        {
            if (firstFree < 0)
                firstFree = k;
            continue;
        }
        ++activeCount;
        // The second test moves oldest off slot 0 when that slot is inactive.
        if (p.serial < players[oldest].serial || !players[oldest].active)
            oldest = k;
        if (!p.releasing() && (oldestSounding < 0 || p.serial < players[oldestSounding].serial))
            oldestSounding = k;
    }
    if (activeCount >= kStealThreshold && oldestSounding >= 0)
        players[oldestSounding].beginRelease(releaseFadeSamples);
    return firstFree >= 0 ? firstFree : oldest;
}

void SyllableEngine::startRequest(const SyllableRequest& r, int offsetShift, const WhistleSettings& settings)
{
    // A bad syllable index is dropped before any player is taken or stolen.
    if (r.syllable < 0 || static_cast<std::size_t>(r.syllable) >= bank_->syllables.size())
        return;
    const int k = choosePlayer();
    const BankSyllable& syl = bank_->syllables[static_cast<std::size_t>(r.syllable)];

    PlayerStart start;
    // In place, the player reads the bank's pools directly. Otherwise the contour is resampled
    // into slot k, which belongs to this player until it is restarted.
    if (playsInPlace(r.stretch, r.rate))
    {
        start.logFreq = bank_->logFreqPool.data() + syl.poolStart;
        start.amp = bank_->ampPool.data() + syl.poolStart;
        start.points = syl.length;
    }
    else
    {
        const std::size_t slot = static_cast<std::size_t>(k) * kMaxContourPoints;
        start.logFreq = contourLogFreq.data() + slot;
        start.amp = contourAmp.data() + slot;
        start.points = resampleContour(*bank_, r.syllable, r.stretch, r.rate, contourLogFreq.data() + slot,
                                       contourAmp.data() + slot);
    }
    // Serials only grow, so they give start order for both stealing and rendering.
    start.serial = nextSerial++;
    start.pitchCents = r.pitchCents;
    start.level = r.level;
    start.pan = r.pan;
    start.sampleOffset = r.sampleOffset + offsetShift;
    start.harmonics = settings.harmonics;
    players[k].start(start);
}

void SyllableEngine::buildRenderOrder()
{
    // Insertion sort of the active players by serial; there are at most 32.
    renderCount = 0;
    for (int k = 0; k < kPlayers; ++k)
    {
        if (!players[k].active)
            continue;
        int j = renderCount++;
        while (j > 0 && players[renderOrder[j - 1]].serial > players[k].serial)
        {
            renderOrder[j] = renderOrder[j - 1];
            --j;
        }
        renderOrder[j] = k;
    }
}

void SyllableEngine::updatePitchFactor(int n, const WhistleSettings& settings)
{
    const double target = shapes(settings) ? std::log(settings.bird->pitchFactor) : 0.0;
    // One-pole glide in log pitch with a 30 ms time constant. At 48000 Hz and n=256, each
    // sub-block closes 1-exp(-256/1440) ≈ 0.163 of the gap.
    logPitchFactor += (1.0 - std::exp(-n / (0.03 * rate))) * (target - logPitchFactor);
    // Snaps to the target once within 1e-7, or if the value turned non-finite.
    if (std::fabs(target - logPitchFactor) < 1e-7 || !std::isfinite(logPitchFactor))
        logPitchFactor = target;
}

void SyllableEngine::report(int n)
{
    // With no active player, the report carries 0 Hz and 0 amplitude.
    float f = 0.0f;
    float a = 0.0f;
    for (int k = 0; k < renderCount; ++k)
    {
        const SyllablePlayer& p = players[renderOrder[k]];
        if (p.active && p.displayAmplitude > a)
        {
            a = p.displayAmplitude;
            f = p.displayFrequency;
        }
    }
    if (callback_ != nullptr)
        callback_(callbackUser_, f, a, n);
}

} // namespace fenwip::control
