#pragma once

#include "control/Archetypes.h"
#include "control/GestureSource.h"
#include "dsp/Rng.h"

#include <array>
#include <cstdint>

namespace fenwip::control {

// A procedural song for one voice: while the note is held it sings syllables
// of one to four archetype elements separated by gaps. The first syllables of
// a note form a motif that is later replayed with variations; gaps follow the
// density and speed, or end on the host's tempo grid.
//
// The public inputs are written by the owner before every next(); the engine
// never writes them, and reads a non-finite one as its default. Everything a
// note sings follows from its seed and the inputs: two engines fed alike sing
// alike. Audio thread: no allocation, no locks, nothing thrown. Embedded by
// value; copying copies the whole song state.
class GestureEngine final : public GestureSource
{
public:
    // One element of a syllable: its archetype, the parameter values in the
    // order of the archetype's table, and the generated curves.
    struct Element
    {
        std::int32_t archetype = 0;
        std::int32_t paramCount = 0;
        std::array<double, kMaxArchetypeParams> values{};
        GestureInstance instance{};
    };

    struct SylRec
    {
        std::int32_t count = 0; // elements, 1..4 once composed
        std::array<Element, 4> elements{};
    };

    static constexpr int kMotifCapacity = 16;

    enum State : std::int32_t
    {
        kEnded = 0,
        kElement = 1,
        kGap = 2,
    };

    // Inputs.
    double motion = 0.3;    // calm 0 .. busy 1
    double range = 1.0;     // pitch spread and excursion scale, 0..2
    double speed = 1.0;     // tempo factor, 0.25..4
    double variation = 1.0; // 0..2
    double density = 0.5;   // sparse 0 .. dense 1
    double snap = 0.0;      // above 0.5 the syllable pitch snaps to the scale
    double tone = 0.6;      // 0..1
    std::int32_t scale = 0; // perf.scale choice, 0 = chromatic
    std::int32_t root = 0;  // scale root, semitone
    bool freeze = false;    // replay the motif unchanged in form
    bool tempoSync = false; // gaps end on the tempo grid
    std::int32_t syncDivision = 2; // grid 1, 1/2, 1/4, 1/8, 1/3, 1/6 beat
    bool hostValid = false;        // the host gave a beat position
    bool hostPlaying = false;      // the host transport runs
    double bpm = 120.0;
    double hostBeat = 0.0;

    void noteOn(double pitchCents, std::int32_t velocity, std::uint32_t seed) noexcept override;
    void noteOff() noexcept override;
    GestureFrame next(double dtSeconds) noexcept override;

    // Read-only views for owners and tests.
    State state() const noexcept { return static_cast<State>(stateValue); }
    const SylRec& currentSyllable() const noexcept { return current; }
    std::int32_t motifSize() const noexcept { return motifLength; }
    std::int32_t motifStored() const noexcept { return motifCount; }
    bool latched() const noexcept { return motifLatched; }
    double beatPosition() const noexcept { return beatClock; }

private:
    // The inputs as the engine uses them: clamped to their ranges, a
    // non-finite value replaced by its default, the host beat valid only
    // when finite. Taken at noteOn and at every next.
    struct Inputs
    {
        double motion = 0.3;
        double range = 1.0;
        double speed = 1.0;
        double variation = 1.0;
        double density = 0.5;
        bool snapOn = false;
        double tone = 0.6;
        std::int32_t scale = 0;
        std::int32_t root = 0;
        bool freeze = false;
        bool tempoSync = false;
        std::int32_t syncDivision = 2;
        bool hostValid = false;
        bool hostPlaying = false;
        double bpm = 120.0;
        double hostBeat = 0.0;
    };

    Inputs readInputs() const noexcept;
    void startNextSyllable() noexcept;
    void composeSyllable(SylRec& syllable, bool intro) noexcept;
    void replayMotifSyllable() noexcept;
    // stored: a frozen motif's values, replayed with a fifth of the variation;
    // nullptr draws new ones.
    void fillParams(std::int32_t archetype, Element& element, const double* stored) noexcept;
    void generateCurves(SylRec& syllable) noexcept;
    void beginGap() noexcept;
    double truncGauss() noexcept;
    double tempoGridGap(double randomGap) const noexcept;
    void noteArchetype(std::int32_t archetype) noexcept;
    int drawIndex(const double* weights, int count) noexcept;
    double uniform() noexcept { return rng.uniform(); }
    GestureFrame elementFrame() noexcept;

    dsp::Rng rng{};
    std::uint32_t seed = 1;
    std::uint32_t elementSerial = 0;
    double basePitch = 6900.0;
    std::int32_t stateValue = kEnded;
    bool noteOffPending = false;
    bool motifLatched = false;
    bool introPending = false;
    std::array<SylRec, kMotifCapacity> motif{};
    std::int32_t motifCount = 0;
    std::int32_t replayCursor = 0;
    std::int32_t motifLength = 0;
    SylRec current{};
    std::int32_t elementCount = 0;
    std::int32_t elementIndex = 0;
    double elapsed = 0.0;
    double gapRemaining = 0.0;
    double beatClock = 0.0;
    std::int32_t lastArchetype = -1;
    std::int32_t prevArchetype = -1;
    static constexpr std::array<double, 3> kIntroWeights = {5.0, 0.45, 0.08};
    Inputs live{};
};

} // namespace fenwip::control
