// A syllable of the song dying away in the physical voice: the chain holds
// its pitch, and the lips must too while they are still heard. As the breath
// envelope falls the activation drops below the lowest that sustains the
// pitch; left at that activation's tension the still ringing lips sag by
// 150 to 220 cents before they fall 20 dB below the syllable.
#include "ChainRun.h"

#include "analysis/SyllableTails.h"
#include "dsp/ScopedFlushDenormals.h"
#include "engine/voice_model/VoiceRender.h"
#include "model/BirdVoice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace chaintest;

constexpr double kRate = 48000.0;

struct Dying
{
    double cents; // the syllable's pitch, also the held note: only the decay moves anything
    double tone;  // its register position
};

class DyingSyllable : public ::testing::TestWithParam<Dying> {};

void PrintTo(const Dying& c, std::ostream* os) { *os << c.cents << " cents, tone " << c.tone; }

// One syllable of 200 ms at leash 1, then its tail: the voice as the
// allocator renders it, one chain step per 32 samples.
std::vector<float> singAndFall(const Dying& c)
{
    fenwip::dsp::ScopedFlushDenormals ftz;
    ChainRun run;
    run.in.leash = 1.0;
    run.in.motion = 0.0;
    run.in.paramFrame = fenwip::ControlFrame {}; // the parameters' tension noise included
    run.slot.noteCents = c.cents;
    run.slot.tone = c.tone;
    auto voice = std::make_unique<fenwip::BirdVoice>();
    voice->prepare({kRate, 32, 0});
    voice->applySettings(run.in.settings);
    voice->reset(1);
    voice->jumpOutputGain((float) run.in.settings.outputGainDb);
    fenwip::ControlFrame previous;
    previous.pressure = 0.0f;
    voice->primeLabial(previous);

    GestureFrame sung;
    sung.active = true;
    sung.pitchCents = c.cents;
    sung.tone = c.tone;
    std::vector<float> y;
    for (int k = 0; k < (int) (0.35 * kControlRate); ++k)
    {
        run.source.frame = k < (int) (0.2 * kControlRate) ? sung : GestureFrame::silent();
        const auto frame = run.chain.step(run.in, run.slot);
        voice->frameFrom = previous;
        voice->frameTo = frame;
        voice->outGainDbFrom = voice->outGainDbTo = (float) run.in.settings.outputGainDb;
        float block[32];
        voice->render(32, block);
        y.insert(y.end(), block, block + 32);
        previous = frame;
    }
    return y;
}

TEST_P(DyingSyllable, KeepsItsPitchWithinAHundredCentsUntilTwentyDecibelsDown)
{
    const auto& c = GetParam();
    const auto y = singAndFall(c);
    const auto tails = songtest::syllableTails(y, kRate);
    ASSERT_EQ(tails.size(), 1u);
    const auto& tail = tails.front();
    ASSERT_GT(tail.endCents, 0.0);
    EXPECT_NEAR(tail.endCents, c.cents, 50.0) << "the syllable sings its pitch";
    EXPECT_LT(tail.largestMove, 100.0) << "from " << (double) tail.end / kRate << " s to " << (double) tail.faded / kRate << " s";
    if (HasFailure())
        voicetest::writeWav("dying_syllable_" + std::to_string((int) c.cents) + "_" + std::to_string((int) (c.tone * 10))
                                + ".wav",
                            y, (int) kRate);
}

// The band for a bird of body size 1 from a few hundred cents above its
// bottom, at the register positions of most archetypes. (In its bottom 500
// cents or so, alone like this, the lips still move by 100 to 500 cents as
// they fall quiet.)
INSTANTIATE_TEST_SUITE_P(MiddleOfTheBand, DyingSyllable,
                         ::testing::Values(Dying {9100.0, 0.5}, Dying {9300.0, 0.5}, Dying {9500.0, 0.7},
                                           Dying {9700.0, 0.4}, Dying {9700.0, 0.7}, Dying {9900.0, 0.4},
                                           Dying {10100.0, 0.4}, Dying {10300.0, 0.7}, Dying {10500.0, 0.5},
                                           Dying {10700.0, 0.3}));
} // namespace
