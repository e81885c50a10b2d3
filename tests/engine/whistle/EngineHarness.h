#pragma once

#include "control/SyllableEngine.h"
#include "control/SyllableBank.h"
#include "model/anatomy/Bird.h"

#include <cstdint>
#include <vector>

namespace fenwip::testing {

// Records the engine's per-sub-block reports.
struct FeedLog
{
    struct Entry
    {
        float f, a;
        int n;
    };
    std::vector<Entry> entries;
    static void callback(void* user, float f, float a, int n)
    {
        static_cast<FeedLog*>(user)->entries.push_back({f, a, n});
    }
};

// One prepared engine over a bank, with buffers and a log.
struct EngineRig
{
    explicit EngineRig(const control::SyllableBank& b, double rate = 48000.0, std::uint64_t seed = 1,
                       bool log = true)
        : bank(b)
    {
        engine.prepare(rate, &bank, log ? &FeedLog::callback : nullptr, &feed, seed);
        settings.naturalVariation = 0.0;
        settings.room = false;
        settings.harmonics = false;
    }

    // Renders n samples with the events (offsets relative to this call).
    void render(std::vector<control::PlayEvent> events, int n)
    {
        left.assign(static_cast<std::size_t>(n), 0.0f);
        right.assign(static_cast<std::size_t>(n), 0.0f);
        engine.process(events.data(), static_cast<int>(events.size()), n, settings, left.data(), right.data());
    }

    int activePlayers() const
    {
        int n = 0;
        for (int k = 0; k < control::SyllableEngine::kPlayers; ++k)
            n += engine.player(k).active ? 1 : 0;
        return n;
    }

    control::SyllableBank bank;
    control::SyllableEngine engine;
    control::WhistleSettings settings;
    FeedLog feed;
    std::vector<float> left, right;
};

// The fullest anatomy: hard lips, a second voice a fifth up, tremor, rattle
// and breath.
inline model::anatomy::Bird fullAnatomy()
{
    model::anatomy::Params params;
    params.lips = 1.0;
    params.twin_st = 7.0;
    params.tremor = 0.5;
    params.buzz = 0.5;
    params.breath = 0.5;
    model::anatomy::Bird bird;
    bird.set(params);
    return bird;
}

// A player start on the contour (one point per millisecond); the other
// fields keep their defaults.
inline control::PlayerStart contourStart(const std::vector<double>& logFreq, const std::vector<float>& amp)
{
    control::PlayerStart start;
    start.logFreq = logFreq.data();
    start.amp = amp.data();
    start.points = static_cast<std::int32_t>(logFreq.size());
    return start;
}

inline control::PlayEvent on(int offset, int note, float velocity = 1.0f)
{
    return {control::PlayEvent::NoteOn, offset, note, velocity};
}
inline control::PlayEvent off(int offset, int note)
{
    return {control::PlayEvent::NoteOff, offset, note, 0.0f};
}
inline control::PlayEvent ctl(int offset, std::uint8_t type, float value = 0.0f)
{
    return {type, offset, 60, value};
}

} // namespace fenwip::testing
