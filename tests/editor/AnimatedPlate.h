#pragma once

// A plate page on a stand-in processor with a clock the test moves: the
// animation stepped tick by tick, as the page's timer would.
#include "FakePlateHost.h"
#include "PlateFixture.h"
#include "PlateState.h"

#include <cmath>

namespace orvane::test
{

struct AnimatedPlate
{
    AnimatedPlate() { page.state().useClock([this] { return milliseconds; }); }

    ui::PlatePage::Impl& state() { return page.state(); }

    // One tick after dt seconds.
    void step(double dt)
    {
        milliseconds += dt * 1000.0;
        state().tick();
    }

    // Ticks for the given time in steps of stepSeconds.
    void run(double seconds, double stepSeconds = 0.016)
    {
        const auto steps = std::lround(seconds / stepSeconds);
        for (long i = 0; i < steps; ++i)
            step(stepSeconds);
    }

    FakePlateHost host;
    ui::PlatePage page { host };
    double milliseconds = 1000.0;
};

} // namespace orvane::test
