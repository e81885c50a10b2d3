#pragma once

#include <array>
#include <cstdint>

namespace fenwip::control
{
// Tensions and gates of the two sides of the vocal organ for one control
// step.
struct SideOutput
{
    double betaL = 0.3;
    double betaR = 0.3;
    double gateL = 1.0;
    double gateR = 0.0;
};

// Which side of the vocal organ sings, and the 4 ms constant-power
// crossfade when it changes. During an automatic change the side being left
// keeps its last tension, so its pitch does not slide while it fades.
// Plain state of one perform slot; audio thread.
struct SideSwitch
{
    double xfadeStep = 1.0 / 6.0; // per control step: 4 ms of steps
    double xfade = 1.0;
    std::int32_t side = 0; // 0 left, 1 right
    std::int32_t targetSide = 0;
    bool switching = false;
    std::array<double, 2> sideBeta = {0.3, 0.3}; // last tensions sent (left, right)
    bool holdBeta = false;
    std::int32_t heldSide = 0;
    std::array<double, 2> heldBeta = {0.3, 0.3};

    void prepare(double controlRate) noexcept;
    // The values of a new note (the crossfade step is kept).
    void reset() noexcept;

    // The side a new switch would leave.
    std::int32_t currentSide() const noexcept { return switching ? targetSide : side; }

    // The gesture's second voice: left at beta, right at beta2, both open.
    SideOutput twoVoices(double beta, double beta2) noexcept;
    // The gesture places the sound: a constant-power split by gestureSide
    // (-1 left .. 1 right); a clear side also steers the switch state, which
    // does not advance here.
    SideOutput followGesture(double beta, double gestureSide) noexcept;
    // The chain's own choice: the wanted side, crossfaded.
    SideOutput automatic(double beta, std::int32_t wanted) noexcept;

private:
    void steer(std::int32_t wanted, bool holdTensions, double beta) noexcept;
    SideOutput store(const SideOutput& out) noexcept;
};
} // namespace fenwip::control
