#pragma once

#include <algorithm>
#include <cstdint>

namespace fenwip::control
{
// Sheds perform voices when blocks keep running over their time budget: from
// the tenth consecutive block that takes more than 70 % of its duration, the
// cap on new voices drops to the number still sounding and held (at least
// 1). One block within budget clears the count but not the cap; only
// preparation raises the cap again. Audio thread apart from prepare().
struct CpuGuard
{
    static constexpr int kMaxVoices = 16;
    static constexpr double kBudget = 0.7;
    static constexpr int kOverrunsBeforeShedding = 10;

    std::int32_t cap = kMaxVoices;
    std::int32_t overruns = 0;

    void prepare() noexcept
    {
        cap = kMaxVoices;
        overruns = 0;
    }

    // elapsedSeconds: time the block took; blockSeconds: its duration.
    void update(double elapsedSeconds, double blockSeconds, int activeHeldVoices) noexcept
    {
        if (!(blockSeconds > 0.0))
            return;
        if (elapsedSeconds > kBudget * blockSeconds)
        {
            if (overruns < kOverrunsBeforeShedding)
                ++overruns;
            if (overruns >= kOverrunsBeforeShedding)
                cap = std::max(1, activeHeldVoices);
        }
        else
        {
            overruns = 0;
        }
    }
};
} // namespace fenwip::control
