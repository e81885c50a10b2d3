#pragma once

// The working form of a synthetic bank: per type the voice that sings it, per
// syllable its place in the song, its rendition jitter and, once rendered,
// its contour as it will be written.

#include "bankgen/BankRecipe.h"

#include <array>
#include <vector>

namespace bankgen {

// What every rendition of one syllable type shares.
struct TypeVoice
{
    double baseCents = 0.0;   // pitch of the type relative to the bank's centre
    double depthCents = 0.0;  // sweep depth, trill or buzz depth, note interval
    double curve = 1.0;       // sweep curvature (exponent)
    double hookCents = 0.0;   // rise before a hooked sweep
    double hookAt = 0.15;     // end of the hook (fraction of the syllable)
    double jumpCents = 0.0;   // size of a hop's jump
    double jumpAt = 0.5;      // where the jump falls
    double rateHz = 0.0;      // trill or buzz rate
    double slopeCents = 0.0;  // slow drift across the syllable
    double peakDb = -6.0;     // loudest point of a rendition
    double attackMs = 3.0;
    double releaseMs = 10.0;
    double meanLengthMs = 100.0;
};

// Bank-wide shape settings that move the four rule values apart; tuned so the
// medians land near the bank's centres.
struct ShapeKnobs
{
    double ampTilt = 0.0; // louder where the pitch is high (per 1200 cents)
    double tailCents = 0.0; // added over the last 30% of each syllable
    double curveBias = 1.0; // multiplies every sweep's curvature: above 1 a sweep
                            // lingers at its top, below 1 at its bottom
};

struct SyllableDraft
{
    int type = 0;
    int phrase = 0;
    int indexInPhrase = 0;
    int tMs = 0;
    int length = 0;
    bool ear = false;
    bool hasModel = false;

    // Rendition jitter, drawn once.
    double pitchJitter = 0.0;
    double depthScale = 1.0;
    double curveScale = 1.0;
    double phase = 0.0;
    double levelJitterDb = 0.0;
    double jumpShift = 0.0;

    // Set while the centres are fitted.
    double shiftCents = 0.0;
    double curveMul = 1.0; // this syllable's own share of the shape knobs
    double tailAdd = 0.0;
    double tiltAdd = 0.0;
    int pivotRule = -1; // the rule whose median this syllable carries, or -1

    // As written to the document.
    std::vector<double> fHz;
    std::vector<double> a;
    control::RuleValues anchors{};
    bool hasSpan = false;
    int spanLo = 0;
    int spanHi = 0;
    double maxStepCents = 0.0;
};

struct SongDraft
{
    std::vector<TypeVoice> voices;
    std::vector<SyllableDraft> syllables;
    std::vector<int> phraseSizes;
    ShapeKnobs knobs;
    double offsetCents = 0.0; // bank-wide pitch offset from the nominal centre
};

} // namespace bankgen
