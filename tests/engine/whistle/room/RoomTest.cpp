#include "RoomTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using fenwip::dsp::Room;
using fenwip::dsp::RoomImpulse;
using namespace roomtest;

TEST(Room, PartitionGeometryPerRate)
{
    const struct
    {
        double rate;
        double usedRate;
        int length;
        int gap;
        int partitionSize;
        int partitions;
    } cases[] = {
        {48000.0, 48000.0, 19200, 192, 128, 149},
        {44100.0, 44100.0, 17640, 177, 128, 137},
        {96000.0, 96000.0, 38400, 384, 256, 149},
        {192000.0, 192000.0, 76800, 768, 512, 149},
        {22050.0, 22050.0, 8820, 89, 64, 137},
        // Below 4 kHz the gap is shorter than 16 samples: the skipped first
        // partition must still lie inside it.
        {3000.0, 3000.0, 1200, 12, 8, 149},
        {0.0, 48000.0, 19200, 192, 128, 149},
        {-44100.0, 48000.0, 19200, 192, 128, 149},
        {std::numeric_limits<double>::quiet_NaN(), 48000.0, 19200, 192, 128, 149},
        {std::numeric_limits<double>::infinity(), 48000.0, 19200, 192, 128, 149},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        const RoomImpulse impulse = Room::buildImpulse(c.rate);
        EXPECT_EQ(static_cast<int>(impulse.left.size()), c.length);
        EXPECT_EQ(static_cast<int>(impulse.right.size()), c.length);
        EXPECT_EQ(impulse.gapSamples, c.gap);
        for (int i = 0; i < c.gap; ++i)
            ASSERT_EQ(impulse.left[static_cast<std::size_t>(i)], 0.0f);
        EXPECT_NE(impulse.left[static_cast<std::size_t>(c.gap)], 0.0f);

        Room room;
        EXPECT_FALSE(room.tailAlive()); // unprepared
        room.prepare(c.rate);
        EXPECT_EQ(room.sampleRate(), c.usedRate);
        EXPECT_EQ(room.partitionSize(), c.partitionSize);
        EXPECT_EQ(room.partitionCount(), c.partitions);
        EXPECT_FALSE(room.tailAlive());
        EXPECT_FALSE(room.isIdle());
    }
}

TEST(Room, ChannelsAreDecorrelatedAndDecay)
{
    const RoomImpulse ir = Room::buildImpulse(48000.0);
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (std::size_t i = 0; i < ir.left.size(); ++i) {
        lr += ir.left[i] * ir.right[i];
        ll += ir.left[i] * ir.left[i];
        rr += ir.right[i] * ir.right[i];
    }
    EXPECT_LT(std::abs(lr) / std::sqrt(ll * rr), 0.2);

    // Energy of the 10 ms after 4 ms and around 224 ms (0.22 s after the
    // pre-delay start): 60 dB of decay, give or take the noise.
    auto energyAt = [&](double seconds) {
        const std::size_t from = static_cast<std::size_t>(seconds * 48000.0);
        double e = 0.0;
        for (std::size_t i = from; i < from + 480; ++i)
            e += ir.left[i] * ir.left[i] + ir.right[i] * ir.right[i];
        return e;
    };
    const double dropDb = 10.0 * std::log10(energyAt(0.004) / energyAt(0.224));
    EXPECT_NEAR(dropDb, 60.0, 4.0);
}

TEST(Room, NothingWetBeforeTheFirstSound)
{
    Room room;
    room.prepare(48000.0);
    Stereo s = silence(4000);
    run(room, s, {256}, true);
    for (std::size_t i = 0; i < s.left.size(); ++i) {
        ASSERT_EQ(s.left[i], 0.0f);
        ASSERT_EQ(s.right[i], 0.0f);
    }
    EXPECT_FALSE(room.tailAlive());
    EXPECT_FALSE(room.isIdle());
    EXPECT_GT(room.wetLevel(), 0.08f); // the level rose though nothing sounded
}

// The room's output is the dry signal plus the smoothed level times the
// input convolved with the whole impulse response, whatever the call sizes.
TEST(Room, OutputEqualsDirectConvolution)
{
    const struct
    {
        double rate;
        std::vector<int> calls;
    } cases[] = {
        {48000.0, {256}},
        {48000.0, {1, 7, 128, 300, 1000, 64}},
        {44100.0, {512, 3}},
        {3000.0, {32, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, first call " << c.calls[0]);
        const std::size_t total = static_cast<std::size_t>(1.5 * c.rate);
        auto at = [&](double seconds) { return static_cast<std::size_t>(seconds * c.rate); };
        Stereo in = silence(total);
        addNoise(in, 0, at(0.06), 0.5f, 11);
        addNoise(in, at(0.3), at(0.33), 0.8f, 23);
        in.left[at(0.5)] = 1.0f; // a lone click, left only
        // Sound again after more silence than the response lasts, off any block edge.
        addNoise(in, at(1.013) + 3, at(1.04), 0.6f, 31);

        Room room;
        room.prepare(c.rate);
        Stereo out = in;
        run(room, out, c.calls, true);

        const RoomImpulse ir = Room::buildImpulse(c.rate);
        const std::vector<float> levels = wetLevels(room.sampleRate(), total);
        for (int ch = 0; ch < 2; ++ch) {
            const auto& x = ch == 0 ? in.left : in.right;
            const auto& y = ch == 0 ? out.left : out.right;
            const std::vector<double> wet = convolve(x, ch == 0 ? ir.left : ir.right);
            double peak = 0.0, worst = 0.0;
            for (std::size_t i = 0; i < total; ++i) {
                const double expected = levels[i] * wet[i];
                peak = std::max(peak, std::abs(expected));
                worst = std::max(worst, std::abs((static_cast<double>(y[i]) - x[i]) - expected));
            }
            EXPECT_GT(peak, 0.01) << "channel " << ch;
            EXPECT_LT(worst, 2e-5 * peak) << "channel " << ch;
        }
    }
}

// After the input falls silent the transforms run K more blocks and stop at
// the (K + 1)-th; the wet tail is non-zero until then and exactly 0 after.
TEST(Room, TailRingsForOnePartitionCountOfBlocks)
{
    Room room;
    room.prepare(48000.0);
    const int p = room.partitionSize();
    const int k = room.partitionCount();

    Stereo burst = silence(static_cast<std::size_t>(p));
    addNoise(burst, 0, burst.left.size(), 0.5f, 5);
    run(room, burst, {p}, true);
    EXPECT_TRUE(room.tailAlive());

    int silentBlocks = 0;
    bool lastBlockHadWet = false;
    while (room.tailAlive() && silentBlocks < k + 10) {
        Stereo s = silence(static_cast<std::size_t>(p));
        run(room, s, {p}, true);
        ++silentBlocks;
        lastBlockHadWet = std::any_of(s.left.begin(), s.left.end(), [](float v) { return v != 0.0f; });
    }
    EXPECT_EQ(silentBlocks, k + 1);
    EXPECT_TRUE(lastBlockHadWet); // the final partition still rang in the last block

    Stereo after = silence(static_cast<std::size_t>(4 * p));
    run(room, after, {p}, true);
    EXPECT_TRUE(std::all_of(after.left.begin(), after.left.end(), [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(std::all_of(after.right.begin(), after.right.end(), [](float v) { return v == 0.0f; }));
    EXPECT_FALSE(room.tailAlive());
    EXPECT_FALSE(room.isIdle());

    // A new sound starts the transforms again.
    Stereo again = silence(static_cast<std::size_t>(p));
    again.right[3] = 0.25f;
    run(room, again, {p}, true);
    EXPECT_TRUE(room.tailAlive());
}

TEST(Room, SwitchingOffFadesThenIdlesDry)
{
    Room room;
    room.prepare(48000.0);
    Stereo sound = silence(24000);
    addNoise(sound, 0, sound.left.size(), 0.3f, 3);
    run(room, sound, {256}, true);
    const float onLevel = room.wetLevel();
    ASSERT_NEAR(onLevel, Room::kWetLevel, 1e-4f);

    // 20 ms time constant: about 1/e of the level after 960 samples.
    Stereo fading = silence(960);
    addNoise(fading, 0, fading.left.size(), 0.3f, 4);
    run(room, fading, {960}, false);
    EXPECT_NEAR(room.wetLevel() / onLevel, std::exp(-1.0), 0.01);
    EXPECT_FALSE(room.isIdle());

    // Well past 1e-6 the room goes idle and leaves the signal untouched.
    Stereo more = silence(48000);
    addNoise(more, 0, more.left.size(), 0.3f, 6);
    run(room, more, {256}, false);
    EXPECT_TRUE(room.isIdle());
    EXPECT_FALSE(room.tailAlive());
    EXPECT_EQ(room.wetLevel(), 0.0f);
    Stereo dry = silence(1000);
    addNoise(dry, 0, dry.left.size(), 0.7f, 8);
    Stereo through = dry;
    run(room, through, {100}, false);
    EXPECT_EQ(through.left, dry.left);
    EXPECT_EQ(through.right, dry.right);

    // On again: it starts from cleared buffers, like a freshly prepared room.
    Stereo resumed = silence(20000);
    addNoise(resumed, 0, 2000, 0.6f, 9);
    Stereo fresh = resumed;
    run(room, resumed, {128}, true);
    Room reference;
    reference.prepare(48000.0);
    run(reference, fresh, {128}, true);
    EXPECT_FALSE(room.isIdle());
    EXPECT_EQ(resumed.left, fresh.left);
    EXPECT_EQ(resumed.right, fresh.right);
}

TEST(Room, ResetGivesIdenticalOutput)
{
    Room room;
    room.prepare(44100.0);
    Stereo first = silence(30000);
    addNoise(first, 0, 5000, 0.5f, 12);
    Stereo second = first;
    run(room, first, {333}, true);
    room.reset();
    run(room, second, {333}, true);
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(first.right, second.right);
}

// A non-finite dry sample passes through as it is (the output clipper turns it
// into 0) but never enters the delay line: the wet signal stays what silence
// in its place would give.
TEST(Room, NonFiniteInputDoesNotPoisonTheTail)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float value : bad) {
        SCOPED_TRACE(value);
        Stereo clean = silence(20000);
        addNoise(clean, 0, 3000, 0.5f, 14);
        clean.left[1000] = 0.0f;
        clean.right[1700] = 0.0f;
        Stereo poisoned = clean;
        poisoned.left[1000] = value;
        poisoned.right[1700] = value;

        Room cleanRoom, room;
        cleanRoom.prepare(48000.0);
        room.prepare(48000.0);
        run(cleanRoom, clean, {256}, true);
        run(room, poisoned, {256}, true);
        for (std::size_t i = 0; i < clean.left.size(); ++i) {
            if (i == 1000 || i == 1700)
                continue;
            ASSERT_EQ(poisoned.left[i], clean.left[i]) << i;
            ASSERT_EQ(poisoned.right[i], clean.right[i]) << i;
        }
        EXPECT_FALSE(std::isfinite(poisoned.left[1000]));

        // And after a reset the same room sounds as a fresh one.
        room.reset();
        cleanRoom.reset();
        Stereo a = silence(5000), b = silence(5000);
        addNoise(a, 0, 500, 0.5f, 15);
        addNoise(b, 0, 500, 0.5f, 15);
        run(room, a, {256}, true);
        run(cleanRoom, b, {256}, true);
        EXPECT_EQ(a.left, b.left);
    }
}

TEST(Room, UnpreparedRoomDoesNothing)
{
    Room room;
    Stereo s = silence(300);
    addNoise(s, 0, 300, 0.5f, 2);
    const Stereo before = s;
    run(room, s, {300}, true);
    EXPECT_EQ(s.left, before.left);
    EXPECT_FALSE(room.tailAlive());
    room.process(s.left.data(), s.right.data(), 0, true); // zero length is harmless
}
