// Sixteen voices' gesture engines, each frame mapped to source controls as
// the perform chain does (one solve, two range reads, two tension lookups),
// once per 32-sample control period at 48 kHz. Prints the real-time factor:
// seconds of song per second of processor time on one core.
#include "control/GestureEngine.h"
#include "control/InverseMap.h"
#include "control/MovementTable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace fenwip::control;

constexpr double kPeriodS = 32.0 / 48000.0;
constexpr int kPeriodsPerSecond = 1500;
constexpr int kVoices = 16;

double mapFrame(const InverseMap& map, const GestureFrame& g)
{
    const double nu = 2.0 * 3.141592653589793 * 440.0 * std::exp2((g.pitchCents - 6900.0) / 1200.0) / 24000.0;
    const InverseMap::Result r = map.solve(nu, g.tone, 0.3, 0.5, true);
    double lo = -0.1;
    double hi = 0.45;
    InverseMap::sampleLoHi(r.nuUsed, lo, hi);
    InverseMap::sampleLoHi(r.nuUsed, lo, hi);
    return InverseMap::lookupBeta(0.5 * (lo + hi), r.nuUsed) + InverseMap::lookupBeta(lo, r.nuUsed);
}

void performControl(benchmark::State& state)
{
    const double motion = static_cast<double>(state.range(0)) / 100.0;
    ensureGrammarMove();
    std::vector<std::unique_ptr<GestureEngine>> engines;
    for (int i = 0; i < kVoices; ++i)
    {
        engines.push_back(std::make_unique<GestureEngine>());
        engines.back()->motion = motion;
        engines.back()->density = 0.9;
        engines.back()->noteOn(6000.0 + 100.0 * i, 100, static_cast<std::uint32_t>(i + 1));
    }
    const InverseMap map;
    double sink = 0.0;
    for (auto _ : state)
    {
        for (int p = 0; p < kPeriodsPerSecond; ++p)
            for (auto& engine : engines)
                sink += mapFrame(map, engine->next(kPeriodS));
        benchmark::DoNotOptimize(sink);
    }
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ns_per_voice_period"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kPeriodsPerSecond * kVoices,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// realtime_x is song seconds of all sixteen voices per CPU second.
BENCHMARK(performControl)->ArgName("motion_pct")->Arg(0)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

BENCHMARK_MAIN();
