/*
 * Drives a WhistlePath through WhistleRig and checks what it renders: pitch against the bank
 * contours, preset shifts, release tails, singer allocation, determinism, latency, mono downmix,
 * message floods, controllers 120 and 123, anatomy rebuilds, degenerate setups and the plate feed.
 * Pitch checks replay the control layer with a fresh ModeAB to learn which syllables were
 * requested, then measure frequency from rising zero crossings of the rendered audio. Render
 * appends to the rig's channel vectors and keeps absolute time, so each case clears left and right
 * and calls prepare again before rendering.
 */
#include "WhistleRig.h"

#include "control/NaturalVariation.h"

#include <algorithm>
#include <cstring>

using fenwip::control::ModeAB;
using fenwip::control::SyllableRequest;

namespace {

// Matches the rig's default prepare rate; every ms-to-sample conversion below assumes it.
constexpr double kRate = 48000.0;

struct WhistlePathTest : ::testing::Test
{
    void SetUp() override
    {
        // Stops each test at once if the bank is empty.
        ASSERT_FALSE(rig.bank().empty()) << "the factory banks did not load";
    }
    WhistleRig rig;
};

// The requests a fresh mode makes for the same context, seed and notes.
std::vector<std::pair<long, SyllableRequest>> replayRequests(const WhistleRig& rig, const std::vector<std::pair<long, int>>& noteOns,
                                                            long total)
{
    // A separate mode with the rig's seed and bank. The replay matches the path only if the mode's
    // requests depend on nothing but seed, bank, settings and note events.
    ModeAB mode;
    mode.prepare(kRate);
    mode.setBank(&rig.bank());
    mode.reset(rig.seed);
    std::vector<std::pair<long, SyllableRequest>> out;
    SyllableRequest buffer[64];
    // Fixed 256-sample blocks; a note at sample 300 lands in the block starting at 256 with offset
    // 44.
    for (long start = 0; start < total; start += 256)
    {
        std::vector<fenwip::control::PlayEvent> events;
        for (const auto& [time, note] : noteOns)
            if (time >= start && time < start + 256)
                events.push_back({ fenwip::control::PlayEvent::NoteOn, (int) (time - start), note, 1.0f });
        // At most 64 requests per block fit the buffer; the path's last settings are used for
        // every block.
        const int n = mode.process(events.data(), (int) events.size(), 256, rig.path.lastSettings(), buffer, 64);
        // Offsets are block-relative, so adding start makes each request's time absolute.
        for (int k = 0; k < n; ++k)
            out.push_back({ start + buffer[k].sampleOffset, buffer[k] });
    }
    return out;
}

// Contour frequency of syllable x at t ms into it, shifted by cents.
double contourHz(const fenwip::control::SyllableBank& bank, int x, double tMs, double cents)
{
    const auto& s = bank.syllables[(size_t) x];
    // The pool is indexed one value per millisecond, so t is clamped to the syllable's last ms.
    const double clamped = std::clamp(tMs, 0.0, (double) s.length - 1.0);
    // Capping at length-2 keeps p[i + 1] in range: for length 100 and t 99, i is 98 and frac 1,
    // giving p[99]. A syllable needs at least two values.
    const int i = std::min((int) clamped, s.length - 2);
    const double frac = clamped - i;
    const double* p = bank.logFreqPool.data() + s.poolStart;
    // Interpolates in log frequency before exponentiating, and applies cents as a factor of
    // 2^(cents/1200); -700 cents multiplies by about 0.667.
    return std::exp((1.0 - frac) * p[i] + frac * p[i + 1]) * std::exp2(cents / 1200.0);
}

struct MappingCase
{
    const char* name;
    // Plain value for perf.mapping; size is perf.size_st in semitones.
    int mapping;
    float size;
};

TEST_F(WhistlePathTest, AHeldKeyFollowsTheBankContoursShiftedAsThePlayingModeSays)
{
    const MappingCase cases[] = { { "own height", 0, 0.0f }, { "own height, big bird", 0, -7.0f },
                                  { "follow the keyboard", 1, 0.0f }, { "follow the keyboard, size +5", 1, 5.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Render appends, so earlier cases must be cleared.
        rig.left.clear();
        rig.right.clear();
        // Plain sine voices, so zero crossings follow the fundamental only.
        rig.plainVoices();
        rig.set("perf.mapping", (float) c.mapping);
        rig.set("perf.size_st", c.size);
        rig.prepare();
        const long total = (long) (4.0 * kRate);
        // Key 57 is pressed at sample 100 and held for all four seconds.
        rig.render({ WhistleRig::on(100, 57) }, total);
        const auto requests = replayRequests(rig, { { 100, 57 } }, total);
        ASSERT_GT(requests.size(), 10u);

        // Frequency over four periods against the contour at their middle,
        // inside each syllable away from its edges.
        std::vector<float> mix(rig.left.size());
        // Both channels are summed because a voice may be panned.
        for (size_t i = 0; i < mix.size(); ++i)
            mix[i] = rig.left[i] + rig.right[i];
        int measured = 0, close = 0;
        for (const auto& [start, r] : requests)
        {
            // Syllable length is in ms; at 48 kHz a 120 ms syllable spans 5760 samples.
            const double lengthSamples = rig.bank().syllables[(size_t) r.syllable].length * kRate / 1000.0;
            // 150 samples, about 3 ms, are skipped at each end where syllables join.
            const auto crossings = risingCrossings(mix, start + 150, start + (long) lengthSamples - 150);
            for (size_t k = 4; k < crossings.size(); k += 4)
            {
                // Four periods per estimate: crossings 400 samples apart give 4 * 48000 / 400 =
                // 480 Hz.
                const double hz = 4.0 * kRate / (crossings[k] - crossings[k - 4]);
                // The estimate's midpoint, in ms from the syllable's start, picks the contour
                // point to compare against.
                const double midMs = (0.5 * (crossings[k] + crossings[k - 4]) - start) * 1000.0 / kRate;
                const double expected = contourHz(rig.bank(), r.syllable, midMs, r.pitchCents);
                ++measured;
                close += std::fabs(hz / expected - 1.0) < 0.02 ? 1 : 0;
            }
        }
        EXPECT_GT(measured, 400);
        // Integer arithmetic: with 401 measurements, more than 380 must be within 2%.
        EXPECT_GT(close, measured * 95 / 100);

        // The first syllable's pitch reference lands on the key's target.
        const auto& first = requests.front().second;
        // pitchCents should put the syllable's first anchor exactly on the key's target, so an
        // exact double comparison is used.
        const double w = fenwip::control::pitchTarget(57, rig.path.lastSettings(), rig.bank().centres[0]);
        EXPECT_DOUBLE_EQ(first.pitchCents, w - rig.bank().syllables[(size_t) first.syllable].anchors[0]);
    }
}

// Median frequency of the first syllable of each key, in cents.
std::vector<double> firstSyllableCents(WhistleRig& rig, int firstKey, int keys)
{
    // Each key is rendered by a freshly prepared path, so earlier keys leave no state behind.
    std::vector<double> cents;
    for (int k = 0; k < keys; ++k)
    {
        rig.left.clear();
        rig.right.clear();
        rig.prepare();
        // The key sounds for 2000 samples; crossings from sample 200 onward skip the onset.
        rig.render({ WhistleRig::on(0, firstKey + k), WhistleRig::off(2000, firstKey + k) }, 2400);
        const auto c = risingCrossings(rig.left, 200, 2400);
        std::vector<double> periods;
        for (size_t i = 1; i < c.size(); ++i)
            periods.push_back(c[i] - c[i - 1]);
        // The median period resists the jumps at syllable boundaries.
        std::nth_element(periods.begin(), periods.begin() + (long) periods.size() / 2, periods.end());
        // Cents above 1 Hz: a 100-sample period is 480 Hz, about 10687 cents. Only differences
        // between runs are used.
        cents.push_back(1200.0 * std::log2(kRate / periods[periods.size() / 2]));
    }
    return cents;
}

TEST_F(WhistlePathTest, BigBirdSingsAFifthLower)
{
    rig.plainVoices();
    rig.set("perf.polyphony", 1.0f); // centred, so one channel holds it all
    const auto finch = firstSyllableCents(rig, 60, 12);
    // applyPreset returns false when no factory preset has this name.
    ASSERT_TRUE(rig.applyPreset("Big bird"));
    const auto big = firstSyllableCents(rig, 60, 12);
    double shift = 0.0;
    for (size_t k = 0; k < finch.size(); ++k)
        shift += (big[k] - finch[k]) / (double) finch.size();
    EXPECT_NEAR(shift, -700.0, 30.0);
}

struct TailCase
{
    const char* preset;
    bool tail;
};

TEST_F(WhistlePathTest, ReleaseGivesTheFinalCallThenTheRoomTailThenSilence)
{
    // Finch is expected to leave a room tail after the players stop; Dry should not.
    const TailCase cases[] = { { "Finch", true }, { "Dry", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.preset);
        rig.left.clear();
        rig.right.clear();
        ASSERT_TRUE(rig.applyPreset(c.preset));
        rig.prepare();
        const long release = (long) (2.0 * kRate);
        // Renders 512 samples past the release, so the note-off has been handled.
        rig.render({ WhistleRig::on(0, 64), WhistleRig::off(release, 64) }, release + 512);
        const auto& mode = rig.path.engine().modeAB();
        EXPECT_EQ(mode.activeSingers(), 0);
        // A final call that is still active counts as pending, meaning it has not yet started
        // playing.
        auto callPending = [&] {
            for (int k = 0; k < ModeAB::kMaxSingers; ++k)
                if (rig.path.engine().modeAB().finalCall(k).active)
                    return true;
            return false;
        };
        ASSERT_TRUE(callPending()); // sang long enough to earn one
        // The call sounds once it is due; then the players stop.
        long playersEnd = -1;
        bool called = false;
        // At most 400 blocks, about 4.3 s, to wait for the call to play and end.
        for (int block = 0; block < 400 && playersEnd < 0; ++block)
        {
            rig.render({}, 512);
            // Latches once the call has left its pending state while a player sounds.
            called |= !callPending() && rig.path.engine().anyPlayerActive();
            // playersEnd is the first block boundary at which no player is active after the call;
            // accurate only to 512 samples.
            if (called && !rig.path.engine().anyPlayerActive())
                playersEnd = (long) rig.left.size();
        }
        ASSERT_GT(playersEnd, 0);
        // Half a second more: a tail only with the room, then silence.
        rig.render({}, (long) (0.5 * kRate));
        double tail = 0.0;
        // 4800 samples, 100 ms, right after the players stop.
        for (long i = playersEnd; i < playersEnd + 4800; ++i)
            tail += std::fabs(rig.left[(size_t) i]);
        EXPECT_EQ(tail > 0.0, c.tail);
        int blocks = 0;
        // Bounded at 200 blocks so a path that never stops ringing fails instead of hanging.
        while (rig.path.needsRingOut() && blocks++ < 200)
            rig.render({}, 512);
        EXPECT_FALSE(rig.path.needsRingOut());
        rig.render({}, 4096);
        // The last 4096 samples must be exact zeros, not just quiet.
        for (size_t i = rig.left.size() - 4096; i < rig.left.size(); ++i)
            ASSERT_EQ(rig.left[i], 0.0f);
    }
}

TEST_F(WhistlePathTest, SoloBirdKeepsOneCentredSinger)
{
    ASSERT_TRUE(rig.applyPreset("Solo bird"));
    rig.prepare();
    // Keys at 0, 9000 and 20000 without note-offs; only the last may survive.
    rig.render({ WhistleRig::on(0, 60), WhistleRig::on(9000, 64), WhistleRig::on(20000, 67) }, 30000);
    const auto& mode = rig.path.engine().modeAB();
    EXPECT_EQ(mode.activeSingers(), 1);
    for (int k = 0; k < ModeAB::kMaxSingers; ++k)
        if (mode.singer(k).active)
        {
            EXPECT_EQ(mode.singer(k).note, 67);
            EXPECT_EQ(mode.singer(k).pan, 0.0f);
        }
}

TEST_F(WhistlePathTest, SameSeedSameMidiGiveBitIdenticalOutput)
{
    // A fresh rig per run so no state carries between seeds; anatomy, tremor and a
    // modulation-wheel message are all active.
    auto run = [](std::uint32_t seed) {
        WhistleRig r;
        r.seed = seed;
        r.set("anat.lips", 1.0f);
        r.set("anat.tremor", 0.5f);
        r.set("anat.twin_st", 7.0f);
        r.prepare();
        r.render({ WhistleRig::on(10, 60, 0.7f), WhistleRig::on(3000, 67), WhistleRig::cc(7000, 1, 80),
                   WhistleRig::off(40000, 60), WhistleRig::off(41000, 67) },
                 96000);
        return r.left;
    };
    const auto a = run(9), b = run(9), c = run(10);
    ASSERT_EQ(a.size(), b.size());
    // memcmp checks bit identity, which float comparison would not give for NaN or signed zero.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    // A different seed must change the output somewhere.
    EXPECT_NE(a, c);
}

TEST_F(WhistlePathTest, TheLatencyDelaysTheWhistleBySamples)
{
    // Index of the first nonzero sample on either channel, or -1 if silent.
    auto firstSound = [](int latency) {
        WhistleRig r;
        r.latency = latency;
        r.prepare();
        r.render({ WhistleRig::on(0, 60) }, 4096);
        for (size_t i = 0; i < r.left.size(); ++i)
            if (r.left[i] != 0.0f || r.right[i] != 0.0f)
                return (long) i;
        return -1L;
    };
    const long direct = firstSound(0);
    ASSERT_GE(direct, 0);
    // The delay must be exactly the latency in samples, no more and no less.
    EXPECT_EQ(firstSound(37), direct + 37);
}

TEST_F(WhistlePathTest, AMonoBusGetsBothChannelsAtMinusThreeDecibels)
{
    rig.prepare();
    rig.render({ WhistleRig::on(0, 60) }, 9600);
    // Copies taken before clearing, since render appends to the same vectors.
    const auto stereoL = rig.left, stereoR = rig.right;
    rig.left.clear();
    rig.right.clear();
    rig.prepare();
    // One channel: render reads channel 0 for both left and right.
    rig.render({ WhistleRig::on(0, 60) }, 9600, 512, 1);
    double worst = 0.0;
    for (size_t i = 0; i < stereoL.size(); ++i)
        worst = std::max(worst, (double) std::fabs(rig.left[i] - (stereoL[i] + stereoR[i]) * 0.70710677f));
    EXPECT_LT(worst, 1e-6); // the soft clip's knee is far away at these levels
}

TEST_F(WhistlePathTest, AFloodOfMessagesLosesNoNote)
{
    rig.plainVoices();
    rig.prepare();
    std::vector<WhistleRig::Note> notes;
    // 600 controller messages at sample 0 ahead of the note, all in one 512-sample block.
    for (int k = 0; k < 600; ++k)
        notes.push_back(WhistleRig::cc(0, 1, 10));
    notes.push_back(WhistleRig::on(1, 60));
    notes.push_back(WhistleRig::off(300, 60));
    rig.render(notes, 512);
    EXPECT_EQ(rig.path.engine().modeAB().activeSingers(), 0);
    // The note got through the flood and its syllable is still playing after note-off.
    EXPECT_TRUE(rig.path.engine().anyPlayerActive()); // the note was heard
}

TEST_F(WhistlePathTest, AllSoundOffFadesWithinFiveMillisecondsAllNotesOffLetsSyllablesEnd)
{
    struct Case
    {
        int controller;
        bool fades;
    };
    // 120 is All Sound Off, 123 All Notes Off.
    for (const auto& c : { Case { 120, true }, Case { 123, false } })
    {
        SCOPED_TRACE(c.controller);
        rig.left.clear();
        rig.right.clear();
        rig.plainVoices();
        rig.prepare();
        // The controller at 100 leaves 412 samples (about 8.6 ms) in the block, enough for a 5 ms
        // fade to finish.
        rig.render({ WhistleRig::on(0, 60), WhistleRig::cc(100, c.controller, 0) }, 512);
        EXPECT_EQ(rig.path.engine().modeAB().activeSingers(), 0);
        EXPECT_EQ(rig.path.engine().anyPlayerActive(), !c.fades);
    }
}

TEST_F(WhistlePathTest, OnlyAChangedAnatomyRebuildsTheBird)
{
    rig.prepare();
    rig.render({}, 512);
    // Counts anatomy rebuilds made by the path so far.
    const int before = rig.path.anatomyUpdates();
    rig.render({}, 1024);
    // Unchanged parameters over two more blocks must not rebuild.
    EXPECT_EQ(rig.path.anatomyUpdates(), before);
    rig.set("anat.lips", 0.5f);
    rig.render({}, 512);
    EXPECT_EQ(rig.path.anatomyUpdates(), before + 1);
    EXPECT_NEAR(rig.path.bird().params.lips, 0.5, 1e-6);
    rig.set("anat.on", 0.0f);
    rig.set("anat.lips", -0.5f);
    rig.render({}, 512);
    // With anatomy off the settings carry no bird, yet the model still takes the new lips value.
    EXPECT_EQ(rig.path.lastSettings().bird, nullptr); // off: plain rendering
    EXPECT_NEAR(rig.path.bird().params.lips, -0.5, 1e-6); // the model still follows
}

TEST_F(WhistlePathTest, AnUnpreparedPathIsSilentAndReturns)
{
    juce::AudioBuffer<float> buffer(2, 256);
    // Zeroes the buffer so that the single marker sample is the only nonzero value.
    buffer.applyGain(0.0f);
    buffer.setSample(0, 3, 0.5f);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
    // The rig was never prepared; process must still clear the marker and return.
    rig.path.process(buffer, 256, midi, false, rig.cache());
    EXPECT_EQ(buffer.getSample(0, 3), 0.0f);
    EXPECT_FALSE(rig.path.needsRingOut());
}

TEST_F(WhistlePathTest, AnEmptyWorkBufferCannotHangTheChunkLoop)
{
    WhistlePath::Setup setup;
    // A zero-length work buffer; the bank is set but the feed is not.
    setup.bufferLength = 0;
    setup.bank = &rig.bank();
    rig.path.prepare(setup, rig.cache());
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    buffer.setSample(1, 7, 0.25f);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
    rig.path.process(buffer, 512, midi, false, rig.cache()); // returns
    EXPECT_EQ(buffer.getSample(1, 7), 0.0f);
    buffer.setSample(1, 7, 0.25f);
    // The fourth argument true adds into the buffer, so producing nothing must leave the marker as
    // it was.
    rig.path.process(buffer, 512, midi, true, rig.cache());
    EXPECT_EQ(buffer.getSample(1, 7), 0.25f); // adding nothing leaves the mix
}

TEST_F(WhistlePathTest, TheFeedHearsTheLoudestPlayerEverySubBlock)
{
    rig.plainVoices();
    rig.prepare();
    rig.render({}, 512);
    const auto silentCount = rig.feed.writeCount.load();
    // One silent 512-sample block gives two feed writes, one per 256-sample sub-block.
    EXPECT_EQ(silentCount, 2u);
    EXPECT_EQ(rig.feed.newest(silentCount).a.load(), 0.0f);
    // render keeps absolute time, so sample 512 is the first sample of this call.
    rig.render({ WhistleRig::on(512, 60) }, 4096); // times are absolute
    const auto count = rig.feed.writeCount.load();
    // 4096 more samples are 16 more sub-blocks.
    ASSERT_EQ(count, 2u + 16u);
    float loudest = 0.0f, itsFrequency = 0.0f;
    // Looks back over the 16 newest entries for the loudest one and its frequency.
    for (std::uint32_t back = 0; back < 16; ++back)
        if (rig.feed.newest(count, back).a.load() > loudest)
        {
            loudest = rig.feed.newest(count, back).a.load();
            itsFrequency = rig.feed.newest(count, back).f.load();
        }
    EXPECT_GT(loudest, 0.0f);
    EXPECT_GT(itsFrequency, 500.0f);
    // Each entry's dt is one sub-block, 256 / 48000 s.
    EXPECT_FLOAT_EQ(rig.feed.newest(count).dt.load(), (float) (256.0 / 48000.0));
}

} // namespace
