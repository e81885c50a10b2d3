#pragma once

#include "control/SlotPool.h"

#include <array>
#include <functional>
#include <vector>

namespace performtest
{
// Drives a slot pool as the block path does, on the 32-sample control grid,
// with every voice a constant 1: what each slot adds to the left mix is its
// gain times its left pan, sample by sample.
struct PoolRun
{
    static constexpr int kFade = 240; // 5 ms at 48 kHz
    fenwip::control::SlotPool pool;
    std::array<std::vector<float>, fenwip::control::SlotPool::kSlots> left;
    float spread = 0.3f;
    int phase = 0;

    PoolRun()
    {
        pool.prepare(kFade);
        pool.setLayout(fenwip::control::PerformLayout::polyphonic);
    }

    int now() const { return (int) left[0].size(); }

    void run(int samples)
    {
        static const std::array<float, 32> ones = [] {
            std::array<float, 32> a {};
            a.fill(1.0f);
            return a;
        }();
        for (int done = 0; done < samples;)
        {
            const int len = std::min(32 - phase, samples - done);
            if (phase == 0)
                pool.startWaitingNotes();
            pool.refreshPans(spread);
            for (int k = 0; k < fenwip::control::SlotPool::kSlots; ++k)
            {
                std::array<float, 32> l {}, r {};
                if (pool.renders(k))
                    pool.mix(k, ones.data(), len, l.data(), r.data());
                left[(size_t) k].insert(left[(size_t) k].end(), l.begin(), l.begin() + len);
            }
            phase = (phase + len) % 32;
            done += len;
        }
    }

    void noteOn(int note, int limit = 4) { pool.noteOn(note, 100, 1000u + (unsigned) note, limit); }
};

// The active slot playing or fading the note; -1 when none.
inline int slotOf(const fenwip::control::SlotPool& pool, int note)
{
    for (int k = 0; k < fenwip::control::SlotPool::kSlots; ++k)
        if (pool.slot(k).active && pool.slot(k).note == note)
            return k;
    return -1;
}

// The largest change from one sample to the next.
inline float largestStep(const std::vector<float>& y)
{
    float step = 0.0f;
    for (size_t i = 1; i < y.size(); ++i)
        step = std::max(step, std::fabs(y[i] - y[i - 1]));
    return step;
}
} // namespace performtest
