// Rendering four quads of sixteen voices through everything that makes the
// lanes take their rarer paths (settings that move, gates that open and
// close, coupled and runaway lips, NaN frames, an overflowing gain, resets
// and restarts, lanes left out, sub-blocks cut short) never calls the heap.
#include "HeapCalls.h"
#include "LaneRig.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace
{
using namespace lanetest;

TEST(VoiceQuadAllocation, RenderingNeverCallsTheHeap)
{
    std::array<std::unique_ptr<VoiceQuad>, 4> quads;
    for (auto& quad : quads)
    {
        quad = std::make_unique<VoiceQuad>();
        quad->prepare({48000.0, 32, 0});
    }
    auto voice = [&](int k) -> BirdVoice& { return quads[(std::size_t) (k / 4)]->voice(k % 4); };
    for (int k = 0; k < 16; ++k)
    {
        voice(k).applySettings(settingsFor(k));
        voice(k).reset(seedFor(k));
        voice(k).primeLabial({});
    }
    std::array<std::array<float, 32>, 4> buffers {};
    float* out[4] = {buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data()};
    const float nan = std::numeric_limits<float>::quiet_NaN();

    HeapCallWatch watch;
    for (int b = 0; b < 600; ++b)
    {
        for (int k = 0; k < 16; ++k)
        {
            BirdVoice& v = voice(k);
            VoiceSettings settings = settingsFor(k);
            settings.coupling = k == 3 && b > 100 ? 0.3 : 0.0;
            settings.bodyScale *= (b / 50) % 2 == 0 ? 1.0 : 1.2;
            if (k == 7)
                settings.gamma = 90000.0; // fast enough for its lips to run away
            v.applySettings(settings);
            v.frameFrom = songFrame(k, b);
            v.frameTo = songFrame(k, b + 1);
            v.frameTo.gateR = (b + k) % 90 < 30 ? 1.0f : 0.0f;
            if (k == 6 && b % 40 == 7)
                v.frameTo.betaL = nan;
            if (k == 7 && b > 300)
                v.frameTo.alphaOffsetL = v.frameFrom.alphaOffsetL = 50.0f;
            v.outGainDbFrom = 0.0f;
            v.outGainDbTo = k == 9 && b == 200 ? 1.0e6f : 0.0f;
        }
        if (b == 250)
            voice(5).reset(77);
        if (b == 260)
            voice(10).restart({});
        const int n = b % 7 == 3 ? 11 : 32;
        for (int q = 0; q < 4; ++q)
            quads[(std::size_t) q]->render(n, out, b % 5 == 1 ? 0x5u : 0xFu);
    }
    EXPECT_EQ(watch.calls(), 0);
    EXPECT_GT(voice(9).faultRecoveries(), 0) << "the overflow was met";
    EXPECT_GT(voice(7).lipResets(), 0) << "the runaway was met";
}

TEST(VoiceQuadAllocation, TheWatchSeesEveryKindOfHeapCall)
{
    HeapCallWatch watch;
    auto* vector = new std::vector<int>(100);
    delete vector;
    void* p = std::malloc(16);
    p = std::realloc(p, 64);
    std::free(p);
    std::free(std::calloc(4, 8));
    EXPECT_GE(watch.calls(), 4);
}
} // namespace
