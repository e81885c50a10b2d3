#pragma once

#include <algorithm>
#include <cstdint>

namespace fenwip::control
{
// Sheds perform voices when blocks keep running over their time budget, and
// gives them back once blocks are calm again.
// - A block that takes more than 70 % of its duration is an overrun. From the
//   tenth consecutive overrun on, the cap on playing voices is the number
//   still playing (at least 1); at the tenth, and at every tenth after it
//   while the overload goes on, the guard asks for the oldest playing voice
//   to be released (while more than one plays), so an overload with every
//   voice playing is relieved too. A voice plays while its key is down or
//   the sustain pedal keeps it: a sustained voice costs what a held one does.
// - A block within the budget ends the run of overruns. Every 250 ms of
//   consecutive blocks within half their duration raises the cap by one, so
//   a passing stall of the system does not cost voices for the session.
// Audio thread apart from prepare().
struct CpuGuard
{
    static constexpr int kMaxVoices = 16;
    static constexpr double kBudget = 0.7;
    static constexpr double kCalm = 0.5;
    static constexpr int kOverrunsBeforeShedding = 10;
    static constexpr double kSecondsPerVoiceRegained = 0.25;

    std::int32_t cap = kMaxVoices;
    std::int32_t overruns = 0;
    double calmSeconds = 0.0;

    void prepare() noexcept
    {
        cap = kMaxVoices;
        overruns = 0;
        calmSeconds = 0.0;
    }

    // elapsedSeconds: time the block took; blockSeconds: its duration.
    // Returns true when the oldest playing voice should be released now.
    bool update(double elapsedSeconds, double blockSeconds, int playingVoices) noexcept
    {
        if (!(blockSeconds > 0.0))
            return false;
        if (elapsedSeconds > kBudget * blockSeconds)
            return overrun(playingVoices);
        overruns = 0;
        if (elapsedSeconds > kCalm * blockSeconds)
        {
            calmSeconds = 0.0;
            return false;
        }
        calmSeconds += blockSeconds;
        while (calmSeconds >= kSecondsPerVoiceRegained)
        {
            calmSeconds -= kSecondsPerVoiceRegained;
            cap = std::min(kMaxVoices, cap + 1);
        }
        return false;
    }

private:
    bool overrun(int playingVoices) noexcept
    {
        calmSeconds = 0.0;
        // Saturates rather than overflows over a very long overload.
        overruns = overruns < 1000000 ? overruns + 1 : kOverrunsBeforeShedding;
        if (overruns < kOverrunsBeforeShedding)
            return false;
        const bool shed = overruns % kOverrunsBeforeShedding == 0 && playingVoices > 1;
        cap = std::max(1, shed ? playingVoices - 1 : playingVoices);
        return shed;
    }
};
} // namespace fenwip::control
