#include "VoiceRender.h"

#include "control/PhysiologyCalibration.h"
#include "model/BirdVoice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
using fenwip::BirdVoice;
using fenwip::ControlFrame;
using fenwip::VoiceSettings;
using fenwip::control::kBetaAtF0;
using fenwip::control::kF0Hz;
using namespace voicetest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

ControlFrame sung(float beta)
{
    ControlFrame f;
    f.pressure = pressureForVelocity(100);
    f.betaL = beta;
    return f;
}

// Renders a held note of velocity 100 and returns its fundamental after
// 200 ms of onset. The calibration is the voice's pitch without tension
// jitter (its noise moves the pitch by a few tenths of a percent within a
// quarter second at the low end, where the pitch is most sensitive).
double measuredPitch(double rate, int oversampling, double bodyScale, float beta, int* lipResets = nullptr)
{
    BirdVoice voice;
    VoiceSettings settings;
    settings.bodyScale = bodyScale;
    prepareVoice(voice, rate, oversampling, settings);
    ControlFrame frame = sung(beta);
    frame.tensionSigma = 0.0f;
    const auto y = renderHeld(voice, frame, 0.45);
    if (lipResets != nullptr)
        *lipResets = voice.lipResets();
    const double hz = fundamentalHz(y, (size_t) (0.2 * rate), rate);
    if (hz == 0.0)
        writeWav("voice_pitch_failure.wav", y, (int) rate);
    return hz;
}

TEST(BirdVoicePitch, MatchesTheCalibrationTableAt48kAutomatic)
{
    for (size_t i = 0; i < kF0Hz.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "beta " << kBetaAtF0[i]);
        EXPECT_NEAR(measuredPitch(48000.0, 0, 1.0, kBetaAtF0[i]), kF0Hz[i], 0.005 * kF0Hz[i]);
    }
}

// The body scale divides the source's time scale: size 2 sings an octave
// lower, size 4 two octaves.
TEST(BirdVoicePitch, BodySizeDividesIt)
{
    for (double body : {2.0, 4.0})
        for (size_t i = 0; i < kF0Hz.size(); i += 4)
        {
            SCOPED_TRACE(testing::Message() << "body " << body << ", beta " << kBetaAtF0[i]);
            const double expected = kF0Hz[i] / body;
            EXPECT_NEAR(measuredPitch(48000.0, 0, body, kBetaAtF0[i]), expected, 0.005 * expected);
        }
}

// A small body at a low fixed factor: one Runge-Kutta step per internal
// sample would be far too long for the lips (they freeze or blow up into a
// click train); the voice sub-steps them, so they sing near the pitch of a
// high factor without guard resets. The longer steps cost up to about 1 %.
TEST(BirdVoicePitch, SmallBodyAtLowFactorsStaysStableAndInTune)
{
    struct Case
    {
        double rate;
        int oversampling;
        double body;
        float beta;
    };
    const Case cases[] = {
        {48000.0, 1, 0.5, 0.0f},  {48000.0, 1, 0.5, 0.7f},  {96000.0, 1, 0.25, 0.0f},
        {96000.0, 1, 0.25, 0.7f}, {48000.0, 2, 0.25, 0.0f}, {48000.0, 2, 0.5, 1.2f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, factor " << c.oversampling << ", body " << c.body
                                        << ", beta " << c.beta);
        int resets = -1;
        const double low = measuredPitch(c.rate, c.oversampling, c.body, c.beta, &resets);
        const double reference = measuredPitch(c.rate, 8, c.body, c.beta);
        EXPECT_EQ(resets, 0);
        EXPECT_NEAR(low, reference, 0.012 * reference);
    }
    BirdVoice voice;
    VoiceSettings small;
    small.bodyScale = 0.25;
    prepareVoice(voice, 48000.0, 1, small);
    EXPECT_EQ(voice.latency(), 0) << "the chosen factor still sets the latency";
    EXPECT_GT(voice.lipSubsteps(), 1);
}

TEST(BirdVoice, ReportsTheDecimatorLatencyOfItsFactor)
{
    struct Case
    {
        double rate;
        int oversampling, factor, latency;
    };
    const Case cases[] = {{48000.0, 0, 4, 35}, {44100.0, 0, 4, 48}, {96000.0, 0, 2, 9},
                          {48000.0, 1, 1, 0},  {48000.0, 8, 8, 37}, {0.0, 0, 4, 35}};
    for (const auto& c : cases)
    {
        BirdVoice voice;
        voice.prepare({c.rate, 32, c.oversampling});
        EXPECT_EQ(voice.factor(), c.factor) << c.rate << " " << c.oversampling;
        EXPECT_EQ(voice.latency(), c.latency) << c.rate << " " << c.oversampling;
    }
}

TEST(BirdVoice, SameSeedIsBitIdenticalAndSeedZeroIsSeedOne)
{
    auto render = [](std::uint64_t seed) {
        BirdVoice voice;
        VoiceSettings settings;
        settings.aspiration = 0.5;
        prepareVoice(voice, 48000.0, 0, settings, seed);
        ControlFrame f = sung(0.4f);
        f.tensionSigma = 0.05f;
        f.gateR = 0.5f;
        return renderHeld(voice, f, 0.1);
    };
    const auto a = render(7);
    EXPECT_EQ(a, render(7));
    EXPECT_EQ(render(0), render(1));
    EXPECT_NE(a, render(8)) << "the seed drives the noises";

    // A reset repeats the run exactly.
    BirdVoice voice;
    prepareVoice(voice, 48000.0, 0, {}, 3);
    const auto first = renderHeld(voice, sung(0.2f), 0.05);
    voice.reset(3);
    voice.primeLabial({});
    EXPECT_EQ(first, renderHeld(voice, sung(0.2f), 0.05));
}

// Preparing again for another rate or factor leaves nothing of the old one:
// the voice sings exactly as a freshly prepared one.
TEST(BirdVoice, PreparingAgainEqualsPreparingOnce)
{
    VoiceSettings settings;
    settings.attackMs = 30.0;
    BirdVoice fresh, reused;
    prepareVoice(reused, 44100.0, 8, settings);
    renderHeld(reused, sung(0.6f), 0.05);
    prepareVoice(reused, 96000.0, 0, settings);
    prepareVoice(fresh, 96000.0, 0, settings);
    EXPECT_EQ(renderHeld(reused, sung(0.3f), 0.1), renderHeld(fresh, sung(0.3f), 0.1));
}

// The right side rests while its gate is closed; opening the gate mid-note
// starts it without a jump: no step around the opening is larger than the
// two-sided sound's own.
TEST(BirdVoice, OpeningTheRightGateMidNoteDoesNotClick)
{
    BirdVoice voice;
    prepareVoice(voice, 48000.0, 0);
    ControlFrame closed = sung(0.3f);
    closed.betaR = 0.8f;
    ControlFrame open = closed;
    open.gateR = 1.0f;
    const auto before = renderHeld(voice, closed, 0.2);
    std::vector<float> opening(32);
    voice.frameFrom = closed;
    voice.frameTo = open;
    voice.render(32, opening.data());
    const auto after = renderHeld(voice, open, 0.2);

    auto largestStep = [](const std::vector<float>& y, std::size_t from, std::size_t to, float previous) {
        float step = std::fabs(y[from] - previous);
        for (std::size_t i = from + 1; i < to; ++i)
            step = std::max(step, std::fabs(y[i] - y[i - 1]));
        return step;
    };
    std::vector<float> joined = opening;
    joined.insert(joined.end(), after.begin(), after.begin() + 480);
    const float atOpening = largestStep(joined, 0, joined.size(), before.back());
    const float twoSided = largestStep(after, 4800, after.size(), after[4799]);
    EXPECT_LE(atOpening, 1.25f * twoSided);
    EXPECT_GT(std::fabs(voice.lips().right.v), 0.0) << "the right side sings";
    EXPECT_EQ(voice.lipResets(), 0);
}

TEST(BirdVoice, WithoutBreathTheLipsRestAndTheOutputFallsSilent)
{
    BirdVoice voice;
    prepareVoice(voice, 48000.0, 0);
    renderHeld(voice, sung(0.3f), 0.1);
    ControlFrame quiet = sung(0.3f);
    quiet.pressure = 0.0f;
    const auto y = renderHeld(voice, quiet, 0.5);
    EXPECT_LT(voice.envelopeValue(), 1e-6);
    EXPECT_LT(rms(y, y.size() - 4800, y.size()), 1e-4);
}

// The lips are primed where each side rests at zero breath, its gate and
// offset included: a voice started with a left offset and an open right gate
// has both sides still until breath arrives, so its first note does not
// begin with a jump. (Without tension jitter, which moves the rest point.)
TEST(BirdVoice, PrimingRestsEachSideAtItsOwnActivation)
{
    ControlFrame frame;
    frame.tensionSigma = 0.0f;
    frame.alphaOffsetL = -0.15f;
    frame.alphaOffsetR = -0.1f;
    frame.gateR = 1.0f;
    frame.betaR = 0.8f;
    BirdVoice voice;
    voice.prepare({48000.0, 32, 0});
    voice.primeLabial(frame);
    const double restL = voice.lips().left.x;
    const double restR = voice.lips().right.x;
    EXPECT_NE(restL, restR);
    const auto y = renderHeld(voice, frame, 0.02);
    EXPECT_NEAR(voice.lips().left.x, restL, 1e-9);
    EXPECT_NEAR(voice.lips().right.x, restR, 1e-9);
    float peak = 0.0f;
    for (float v : y)
        peak = std::max(peak, std::fabs(v));
    EXPECT_LT(peak, 1e-6f);
}

TEST(BirdVoice, NotReadyWritesSilenceAndResetAloneDoesNotMakeItReady)
{
    BirdVoice voice;
    std::vector<float> buffer(32, 0.75f);
    voice.render(32, buffer.data());
    EXPECT_EQ(buffer, std::vector<float>(32, 0.0f)) << "stale samples must not stay in the caller's buffer";

    voice.reset(1);
    EXPECT_FALSE(voice.isReady());
    std::fill(buffer.begin(), buffer.end(), 0.5f);
    voice.render(32, buffer.data());
    EXPECT_EQ(buffer, std::vector<float>(32, 0.0f));

    voice.prepare({48000.0, 32, 0});
    EXPECT_TRUE(voice.isReady());
}

// A NaN in a setting or frame value keeps the last finite value: the run is
// identical to one that never saw the NaN.
TEST(BirdVoice, NaNSettingsAndFrameValuesDoNotStick)
{
    BirdVoice clean, faulty;
    prepareVoice(clean, 48000.0, 0);
    prepareVoice(faulty, 48000.0, 0);
    const ControlFrame frame = sung(0.5f);
    std::vector<float> a(32), b(32);
    double energy = 0.0;
    for (int block = 0; block < 600; ++block)
    {
        clean.applySettings({});
        VoiceSettings broken;
        if (block % 50 == 7)
        {
            broken.gamma = kNaN;
            broken.tracheaLengthMm = kNaN;
            broken.bodyScale = kNaN;
            broken.outputGainDb = kNaN;
        }
        faulty.applySettings(broken);
        ControlFrame bad = frame;
        if (block % 40 == 3)
            for (auto field : fenwip::kControlFrameFields)
                bad.*field = kNaN;
        clean.frameFrom = clean.frameTo = frame;
        faulty.frameFrom = faulty.frameTo = bad;
        faulty.outGainDbTo = block % 60 == 5 ? kNaN : 0.0f;
        clean.render(32, a.data());
        faulty.render(32, b.data());
        ASSERT_EQ(a, b) << "block " << block;
        for (float v : b)
            energy += (double) v * v;
    }
    EXPECT_GT(energy, 1.0) << "the voice keeps singing";
    EXPECT_EQ(faulty.faultRecoveries(), 0);
}

// An output that turns non-finite anyway (here an absurd gain) is written as
// silence, and the voice re-primes itself and sings on.
TEST(BirdVoice, ReprimesAfterANonFiniteOutput)
{
    BirdVoice voice;
    prepareVoice(voice, 48000.0, 0);
    const ControlFrame frame = sung(0.5f);
    renderHeld(voice, frame, 0.1);
    voice.outGainDbFrom = voice.outGainDbTo = 1.0e6f;
    std::vector<float> block(32);
    voice.render(32, block.data());
    for (float v : block)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(voice.faultRecoveries(), 0);

    voice.outGainDbFrom = voice.outGainDbTo = 0.0f;
    const auto after = renderHeld(voice, frame, 0.3);
    for (float v : after)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(rms(after, after.size() / 2, after.size()), 0.01);
}
// A held output gain scales the voice exactly by its linear value, and a
// new held value ramps over and then holds at its own value: the settled
// gain's shortcut must neither keep a stale factor nor stick.
TEST(BirdVoice, HeldOutputGainScalesExactlyAndFollowsAChange)
{
    BirdVoice unity, scaled;
    prepareVoice(unity, 48000.0, 0);
    prepareVoice(scaled, 48000.0, 0);
    const ControlFrame frame = sung(0.5f);
    std::vector<float> a(32), b(32);
    auto sing = [&](float db, int blocks, bool check) {
        const float linear = std::pow(10.0f, db / 20.0f);
        for (int block = 0; block < blocks; ++block)
        {
            unity.frameFrom = unity.frameTo = scaled.frameFrom = scaled.frameTo = frame;
            scaled.outGainDbFrom = scaled.outGainDbTo = db;
            unity.render(32, a.data());
            scaled.render(32, b.data());
            if (check)
            {
                for (int i = 0; i < 32; ++i)
                    ASSERT_EQ(b[(size_t) i], a[(size_t) i] * linear) << db << " dB, block " << block << ", sample " << i;
            }
        }
    };
    scaled.jumpOutputGain(-12.0f);
    sing(-12.0f, 150, true);
    sing(-6.0f, 600, false); // the 20 ms ramp, until it lands
    sing(-6.0f, 150, true);
    EXPECT_GT(rms(a, 0, a.size()), 0.001) << "the voice sings";
}
} // namespace

// Perform mode applies every voice's settings every sub-block. Applying the
// settings a voice already holds changes nothing: the samples are those of
// a voice given them once, whatever the body size and however MIDI events
// cut the sub-blocks. (Re-applying used to put the breath envelope back to
// its unscaled times until the next periodic update, so a larger or smaller
// bird breathed at a speed that depended on how often it was told.)
TEST(BirdVoice, ReapplyingTheHeldSettingsChangesNothing)
{
    struct Case
    {
        double body;
        bool cutSubBlocks;
    };
    for (const Case c : {Case {1.0, false}, Case {1.4, false}, Case {1.4, true}, Case {0.6, true}})
    {
        SCOPED_TRACE(testing::Message() << "body " << c.body << (c.cutSubBlocks ? ", cut sub-blocks" : ""));
        VoiceSettings settings;
        settings.bodyScale = c.body;
        settings.attackMs = 30.0;
        settings.releaseMs = 40.0;
        BirdVoice once, every;
        prepareVoice(once, 48000.0, 0, settings, 5);
        prepareVoice(every, 48000.0, 0, settings, 5);
        std::vector<float> a(32), b(32);
        for (int block = 0; block < 1500; ++block)
        {
            ControlFrame f = sung(0.4f);
            f.pressure = (block / 100) % 2 == 0 ? 0.8f : 0.0f; // notes on and off: the envelope moves
            once.frameFrom = once.frameTo = every.frameFrom = every.frameTo = f;
            every.applySettings(settings);
            const int n = c.cutSubBlocks && block % 3 == 0 ? 5 : 32;
            once.render(n, a.data());
            every.render(n, b.data());
            ASSERT_EQ(std::memcmp(a.data(), b.data(), sizeof(float) * (size_t) n), 0) << "block " << block;
        }
    }
}

// Any value that does change still arrives, down to the seed kept for the
// next prepare.
TEST(BirdVoice, AChangedSettingStillTakesEffect)
{
    BirdVoice held, changed;
    prepareVoice(held, 48000.0, 0);
    prepareVoice(changed, 48000.0, 0);
    VoiceSettings louder;
    louder.outputGainDb = 6.0;
    std::vector<float> a(32), b(32);
    double heldEnergy = 0.0, changedEnergy = 0.0;
    for (int block = 0; block < 600; ++block)
    {
        held.applySettings({});
        changed.applySettings(block < 100 ? VoiceSettings {} : louder);
        held.frameFrom = held.frameTo = changed.frameFrom = changed.frameTo = sung(0.4f);
        held.outGainDbFrom = held.outGainDbTo = 0.0f;
        changed.outGainDbFrom = changed.outGainDbTo = block < 100 ? 0.0f : 6.0f;
        held.render(32, a.data());
        changed.render(32, b.data());
        if (block >= 300)
            for (int i = 0; i < 32; ++i)
            {
                heldEnergy += (double) a[(size_t) i] * a[(size_t) i];
                changedEnergy += (double) b[(size_t) i] * b[(size_t) i];
            }
    }
    EXPECT_NEAR(10.0 * std::log10(changedEnergy / heldEnergy), 6.0, 0.01);
    VoiceSettings reseeded = louder;
    reseeded.seed = 99;
    changed.applySettings(reseeded);
    EXPECT_EQ(changed.currentSettings().seed, 99u);
    EXPECT_EQ(changed.currentSettings().outputGainDb, 6.0);
}
