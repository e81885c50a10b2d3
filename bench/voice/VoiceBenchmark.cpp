// One physiology voice singing a held note, rendered in 32-sample control
// sub-blocks as the block path does. Prints the real-time factor: seconds of
// audio rendered per second of processor time on one core.
#include "dsp/ScopedFlushDenormals.h"
#include "model/BirdVoice.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace
{
void singingVoice(benchmark::State& state)
{
    const double rate = (double) state.range(0);
    const int oversampling = (int) state.range(1);
    const bool bothSides = state.range(2) != 0;
    fenwip::dsp::ScopedFlushDenormals ftz;
    fenwip::BirdVoice voice;
    voice.prepare({rate, 32, oversampling});
    voice.applySettings({});
    voice.reset(1);
    fenwip::ControlFrame frame;
    voice.primeLabial(frame);
    frame.pressure = 0.78f;
    frame.betaL = 0.4f;
    frame.gateR = bothSides ? 1.0f : 0.0f; // a closed right side rests
    fenwip::ControlFrame next = frame;
    next.betaL = 0.45f; // a moving control, so the ramps and the tract work
    next.oecFreqHz = 3200.0f;
    std::array<float, 32> out {};
    const int blocks = (int) (rate / 32.0); // about one second per iteration
    bool rising = true;
    for (auto _ : state)
    {
        for (int b = 0; b < blocks; ++b)
        {
            voice.frameFrom = rising ? frame : next;
            voice.frameTo = rising ? next : frame;
            rising = !rising;
            voice.render(32, out.data());
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    const double renderedSeconds = (double) blocks * 32.0 / rate;
    state.counters["realtime_x"] =
        benchmark::Counter(renderedSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["factor"] = voice.factor();
    state.SetLabel(std::string(oversampling == 0 ? "auto" : "fixed") + (bothSides ? ", both sides" : ""));
}
} // namespace

// realtime_x is audio seconds per CPU second (target: >= 20 at 48 kHz auto).
// The physiology default sings on the left side; "sides:1" opens the right
// gate too, as perform voices may.
BENCHMARK(singingVoice)
    ->ArgNames({"rate", "oversampling", "sides"})
    ->ArgsProduct({{44100, 48000, 96000}, {0, 1, 2, 4, 8}, {0}})
    ->Args({48000, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

BENCHMARK_MAIN();
