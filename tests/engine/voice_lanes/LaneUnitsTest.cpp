// The laned pieces of a VoiceQuad against the scalar units they stand in
// for: the Gaussian draws, the decimators, the tract's controls and
// rebuilds, and the end of a sample whose tract ran away.
#include "dsp/DcBlocker.h"
#include "dsp/GaussianLanes.h"
#include "dsp/HalfbandCascadeLanes.h"
#include "dsp/HalfbandDecimatorCascade.h"
#include "dsp/Rng.h"
#include "model/QuadLanes.h"
#include "model/UpperVocalTract.h"
#include "model/VoiceLaneSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>


namespace
{
using fenwip::dsp::GaussianLanes;
using fenwip::dsp::HalfbandCascadeLanes;
using fenwip::dsp::HalfbandDecimatorCascade;
using fenwip::dsp::Rng;
using fenwip::model::UpperVocalTract;

// Compares the stored bytes rather than using ==, so two NaNs with the same bits count as equal,
// while +0 and -0 count as different.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Fills of many lengths from generators that start with and without a
// cached deviate, written contiguously or interleaved four to a frame (as
// the quad reads them): every stream and every end state is the
// generator's own.
TEST(GaussianLanes, EveryStreamEqualsItsGeneratorsOwnFill)
{
    // One case sets how many generators share a single fill, how far apart one generator's
    // deviates are written, and which generators already hold a cached deviate. For example, 0x421
    // sets bits 0, 5 and 10.
    struct Case
    {
        int generators;
        int stride;
        unsigned cachedAtStart; // bit g: generator g starts with a cached deviate
    };
    const Case cases[] = {{4, 1, 0x0u}, {4, 1, 0x5u}, {8, 1, 0xF0u}, {12, 4, 0x000u},
                          {12, 4, 0xFFFu}, {12, 4, 0x421u}, {12, 1, 0x0u}};
    GaussianLanes lanes;
    // A fill never draws more than the prepared 300 deviates, so the counts of 400 below exercise
    // the clamp.
    lanes.prepare(300);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.generators << " generators, stride " << c.stride << ", cached "
                                        << c.cachedAtStart);
        // Both copies of each generator start from the same seed. The laned copies go through the
        // shared fill, and the own copies are filled one by one with fillGaussian as the
        // reference.
        std::vector<Rng> laned, own;
        for (int g = 0; g < c.generators; ++g)
        {
            laned.emplace_back(1000u + 31u * (unsigned) g);
            own.emplace_back(1000u + 31u * (unsigned) g);
            if ((c.cachedAtStart & (1u << g)) != 0)
            {
                // Both copies draw once, so they stay equal and enter the cached state that the
                // case asks for.
                laned.back().gaussian();
                own.back().gaussian();
            }
        }
        // The generators carry their state from one count to the next, including counts of 0 and
        // 1. A wrong end state therefore also shows up in every later fill.
        for (int count : {128, 1, 0, 7, 2, 300, 33, 400})
        {
            SCOPED_TRACE(count);
            const int drawn = std::min(count, 300); // fills are clamped to what was prepared
            // Each generator gets 401 slots, one more than the largest count. They are preset to
            // -9, so a write past the end of a fill is caught.
            std::vector<float> interleaved((std::size_t) (c.stride * c.generators * 401), -9.0f);
            std::vector<Rng*> rngs;
            std::vector<float*> outs;
            for (int g = 0; g < c.generators; ++g)
            {
                rngs.push_back(&laned[(std::size_t) g]);
                // Interleaved: generator g's deviate j at [4 (block of g) ... ].
                const int block = g / 4;
                // With stride 4, generator 6 is in block 1, lane 2. Its first deviate sits at
                // 4*401 + 2 = 1606, and deviate j sits at 1606 + 4j. With stride 1, generator g
                // starts at g*401.
                outs.push_back(c.stride == 4 ? interleaved.data() + block * 4 * 401 + (g % 4)
                                             : interleaved.data() + g * 401);
            }
            lanes.fill(rngs.data(), outs.data(), c.generators, count, c.stride);
            for (int g = 0; g < c.generators; ++g)
            {
                std::vector<float> expected((std::size_t) drawn + 1, -9.0f);
                own[(std::size_t) g].fillGaussian(expected.data(), drawn);
                for (int j = 0; j < drawn; ++j)
                    ASSERT_EQ(outs[(std::size_t) g][j * c.stride], expected[(std::size_t) j])
                        << "generator " << g << ", deviate " << j;
                // The slot just after the last deviate must still hold -9. When count is 0, that
                // slot is the first one.
                EXPECT_EQ(outs[(std::size_t) g][drawn * c.stride], -9.0f) << "wrote past the fill";
                const Rng& a = laned[(std::size_t) g];
                const Rng& b = own[(std::size_t) g];
                // The generator state, the cache flag, and (only when the flag is set) the cached
                // value must all match the generator's own fill.
                EXPECT_EQ(std::memcmp(a.s, b.s, sizeof a.s), 0) << "generator " << g;
                EXPECT_EQ(a.hasCached, b.hasCached) << "generator " << g;
                if (a.hasCached)
                {
                    EXPECT_EQ(a.cachedGaussian, b.cachedGaussian) << "generator " << g;
                }
            }
        }
    }
}

// Four streams through the laned cascade equal four cascades of their own,
// at every rate and factor, while lanes are reset or left out.
TEST(HalfbandCascadeLanes, EveryLaneEqualsItsOwnCascade)
{
    struct Case
    {
        double rate;
        int oversampling;
    };
    const Case cases[] = {{48000.0, 0}, {44100.0, 0}, {96000.0, 0}, {48000.0, 1}, {48000.0, 8}, {22050.0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, oversampling " << c.oversampling);
        HalfbandCascadeLanes laned;
        // Both sides are prepared with the same arguments, so they must settle on the same factor
        // and latency.
        laned.prepare(c.rate, 32, c.oversampling);
        std::array<HalfbandDecimatorCascade, 4> own;
        for (auto& cascade : own)
            cascade.prepare(c.rate, 32, c.oversampling);
        const int f = laned.factor();
        EXPECT_EQ(f, own[0].factor());
        EXPECT_EQ(laned.latency(), own[0].latency());
        long sample = 0;
        for (int block = 0; block < 200; ++block)
        {
            // On every fifth block the output is 9 samples instead of 32, which checks partial
            // blocks. The input is always factor times the output length.
            const int m = block % 5 == 2 ? 9 : 32;
            // Lane 1 rests every third block; lane 2 is reset at block 77.
            const unsigned lanes = block % 3 == 0 ? 0xDu : 0xFu;
            if (block == 77)
            {
                // Only lane 2 is reset, and only its own cascade is reset with it. The other three
                // lanes carry on.
                laned.resetLane(2);
                own[2].reset();
            }
            // Input sample i for lane l goes to slot 4i+l of the laned buffer. A skipped lane's
            // slots are still written there, but its own cascade gets no input, so the laned
            // cascade has to ignore those slots.
            for (int i = 0; i < f * m; ++i, ++sample)
                for (int l = 0; l < 4; ++l)
                {
                    // Each lane gets a different signal: its frequency grows with l+1, and an
                    // offset that steps with sample mod (7+l) adds jumps.
                    const float x = (float) std::sin(0.001 * (double) sample * (l + 1) + (double) (sample % (7 + l)));
                    laned.internalBuffer()[4 * i + l] = x;
                    if ((lanes & (1u << l)) != 0)
                        own[(std::size_t) l].internalBuffer()[i] = x;
                }
            std::array<std::array<float, 32>, 4> a {}, b {};
            float* out[4] = {a[0].data(), a[1].data(), a[2].data(), a[3].data()};
            laned.decimate(f * m, out, lanes);
            for (int l = 0; l < 4; ++l)
            {
                if ((lanes & (1u << l)) == 0)
                    continue;
                own[(std::size_t) l].decimate(f * m, b[(std::size_t) l].data());
                // Exactly m output floats are compared byte for byte.
                ASSERT_EQ(std::memcmp(a[(std::size_t) l].data(), b[(std::size_t) l].data(), sizeof(float) * (size_t) m), 0)
                    << "lane " << l << ", block " << block;
            }
        }
    }
}

// Four tracts handed controls that move, stand still, jump and turn NaN:
// each lane's terms and controls are what the tract's own setControls()
// and rebuild() leave, bit for bit, whichever lanes take part.
TEST(UpperVocalTractLanes, ControlsAndRebuildsEqualEachTractsOwn)
{
    std::array<UpperVocalTract, 4> laned, own;
    for (int l = 0; l < 4; ++l)
    {
        // Lanes 0 and 2 are prepared at 192 kHz, and lanes 1 and 3 at 96 kHz.
        laned[(std::size_t) l].prepare(192000.0 / (1 + l % 2));
        own[(std::size_t) l].prepare(192000.0 / (1 + l % 2));
    }
    // The lanes load from the laned tracts and write back into those same tracts, so after each
    // step the laned tracts hold the lane results that are compared below.
    const UpperVocalTract* in[4] = {&laned[0], &laned[1], &laned[2], &laned[3]};
    UpperVocalTract* back[4] = {&laned[0], &laned[1], &laned[2], &laned[3]};
    UpperVocalTract::Lanes lanes;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int step = 0; step < 400; ++step)
    {
        lanes.load(in);
        // On every step where step % 5 == 3, only lanes 1 and 2 take part (mask 0x6).
        const unsigned chosen = step % 5 == 3 ? 0x6u : 0xFu;
        double oec[4], oecDamping[4], gape[4], beakDamping[4], body[4];
        for (int l = 0; l < 4; ++l)
        {
            // Every 50th step oec jumps by 20000 Hz. oecDamping turns NaN on steps 5, 102, 199 and
            // so on. Gape holds still on every third step. Body changes at step 200 and spikes by
            // 5 on every 60th step after that.
            oec[l] = 2000.0 + 1500.0 * std::sin(0.05 * step + l) + (step % 50 == 0 ? 20000.0 : 0.0);
            oecDamping[l] = step % 97 == 5 ? nan : 0.1 + 0.05 * l;
            gape[l] = step % 3 == 0 ? 0.5 : 0.5 + 0.4 * std::sin(0.02 * step * (l + 1));
            beakDamping[l] = 0.3;
            body[l] = step < 200 ? 1.0 : 0.25 + 0.01 * l + (step % 60 == 0 ? 5.0 : 0.0);
            if ((chosen & (1u << l)) != 0)
                own[(std::size_t) l].setControls(oec[l], oecDamping[l], gape[l], beakDamping[l], body[l]);
        }
        // A lane's bit in moved must be set exactly when that lane was chosen and its own tract is
        // left with rebuildPending.
        const unsigned moved = lanes.setControls(oec, oecDamping, gape, beakDamping, body, chosen);
        unsigned rebuilt = 0;
        for (int l = 0; l < 4; ++l)
        {
            UpperVocalTract& t = own[(std::size_t) l];
            EXPECT_EQ(((moved >> l) & 1u) != 0, (chosen & (1u << l)) != 0 && t.rebuildPending) << "lane " << l;
            // When step % 4 == 1 the rebuild is skipped, so a pending rebuild carries into the
            // next step on both sides. The rebuilt mask tells the lanes which tracts to rebuild.
            if ((chosen & (1u << l)) != 0 && t.rebuildPending && step % 4 != 1)
            {
                t.rebuild();
                t.rebuildPending = false;
                rebuilt |= 1u << l;
            }
        }
        lanes.rebuild(rebuilt);
        lanes.store(back, 0xFu);
        for (int l = 0; l < 4; ++l)
        {
            SCOPED_TRACE(testing::Message() << "step " << step << ", lane " << l);
            const UpperVocalTract& a = laned[(std::size_t) l];
            const UpperVocalTract& b = own[(std::size_t) l];
            ASSERT_EQ(a.rebuildPending, b.rebuildPending);
            // Each listed member is compared bit for bit through a pointer to member.
            for (auto field : {&UpperVocalTract::oecHz, &UpperVocalTract::oecDamping, &UpperVocalTract::gape,
                               &UpperVocalTract::beakDamping, &UpperVocalTract::bodyScale, &UpperVocalTract::M1,
                               &UpperVocalTract::M2, &UpperVocalTract::Mp, &UpperVocalTract::C, &UpperVocalTract::R1,
                               &UpperVocalTract::R2, &UpperVocalTract::invM1})
                ASSERT_TRUE(sameBits(a.*field, b.*field));
            for (int i = 0; i < 9; ++i)
            {
                ASSERT_TRUE(sameBits(a.F[i], b.F[i])) << "F " << i;
                ASSERT_TRUE(sameBits(a.G[i], b.G[i])) << "G " << i;
                ASSERT_TRUE(sameBits(a.H[i], b.H[i])) << "H " << i;
            }
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(sameBits(a.driveGain[i], b.driveGain[i])) << "drive " << i;
        }
    }
}

// A tract whose state has run away ends the sample as the voice's does: its
// state cleared, the radiated sample 0, the output blocker keeping its
// state for a non-finite sample and running on for the finite ones.
TEST(VoiceLaneSteps, ARunawayTractEndsTheSampleAsTheVoiceDoes)
{
    using namespace fenwip::lanes;
    std::array<UpperVocalTract, 4> tracts;
    std::array<fenwip::dsp::DcBlocker, 4> blockers;
    fenwip::QuadLanes q {};
    const UpperVocalTract* in[4];
    Tract state;
    V4d outX, outY, drive;
    // With the largest finite double in u1, p and u2, lanes 0 and 1 overflow within one step.
    const double huge = std::numeric_limits<double>::max();
    // Lane 1 radiates nothing and lane 2 radiates half, so the radiation factor varies across
    // lanes.
    const double radiation[4] = {1.0, 0.0, 0.5, 1.0};
    for (int l = 0; l < 4; ++l)
    {
        UpperVocalTract& t = tracts[(std::size_t) l];
        t.prepare(192000.0);
        t.prime(3000.0, 0.1, 0.5, 0.3, 1.0);
        // Lanes 0 and 1 carry a state that overflows; lanes 2 and 3 sing.
        t.u1 = l < 2 ? huge : 0.01;
        t.p = l < 2 ? -huge : 0.02;
        t.u2 = l < 2 ? huge : 0.003;
        t.inPrev = 0.1;
        in[l] = &t;
        // Every blocker starts with x1 = 0.3 and y1 = -0.2. outX and outY copy that state, and
        // outputR takes the blocker's r.
        blockers[(std::size_t) l].prepare(20.0, 192000.0);
        blockers[(std::size_t) l].x1 = 0.3;
        blockers[(std::size_t) l].y1 = -0.2;
        q.radiation[l] = radiation[l];
        q.outputR[l] = blockers[(std::size_t) l].r;
        // The lane state copies each tract's fields, so both paths start from the same values.
        state.u1[l] = t.u1;
        state.p[l] = t.p;
        state.u2[l] = t.u2;
        state.inPrev[l] = t.inPrev;
        state.du2[l] = t.du2;
        outX[l] = 0.3;
        outY[l] = -0.2;
        drive[l] = 0.05 * (l + 1);
    }
    q.tract.load(in);
    // This first pass only shows that the runaway reaches the output. It also moves outX and outY
    // on by one sample.
    V4d y = blockDc(throatAndBeak(q, drive, state), outX, outY, laneValues(q.outputR));
    ASSERT_TRUE(L::anyLane(~L::finiteLanes(y))) << "the runaway shows in the output";
    // outX and outY go back to the blockers' starting state so that finishRunaway can end the same
    // sample. The lane state left by throatAndBeak is kept.
    outX = L::splat(0.3);
    outY = L::splat(-0.2);
    y = finishRunaway(q, state, outX, outY);
    for (int l = 0; l < 4; ++l)
    {
        SCOPED_TRACE(l);
        UpperVocalTract& t = tracts[(std::size_t) l];
        // Each tract runs one scalar step as the reference. A blocker runs only on a finite
        // sample; otherwise it keeps x1 and y1 and the raw sample is expected.
        const double radiated = t.process(drive[l], radiation[l]);
        const double expected =
            std::isfinite(radiated) ? blockers[(std::size_t) l].process(radiated) : radiated;
        EXPECT_TRUE(sameBits(y[l], expected));
        EXPECT_TRUE(sameBits(state.u2[l], t.u2));
        EXPECT_TRUE(sameBits(state.du2[l], t.du2));
        EXPECT_TRUE(sameBits(state.inPrev[l], t.inPrev));
        EXPECT_TRUE(sameBits(outX[l], blockers[(std::size_t) l].x1));
        EXPECT_TRUE(sameBits(outY[l], blockers[(std::size_t) l].y1));
    }
    // Lane 0 overflowed, so its u2 must come back as zero.
    EXPECT_EQ(tracts[0].u2, 0.0) << "the runaway lane was cleared";
}
} // namespace
