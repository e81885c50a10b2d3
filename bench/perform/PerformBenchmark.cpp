// The whole perform path as the anatomical block path runs it: allocator,
// control chains, gesture engines, the voices and the mix, at automatic
// oversampling, in 32-sample control periods. Prints the real-time factor
// (seconds of audio per second of processor time on one core) of one, four
// and sixteen held voices (one side singing, or both sides with the lips
// coupled), of the idle path, and of sixteen voices at 44.1 and 96 kHz; then
// holds sixteen voices for 60 s in 64-sample blocks under the CPU guard and
// says whether it ever shed a voice.
#include "VoiceAllocator.h"

#include "control/CpuGuard.h"
#include "dsp/ScopedFlushDenormals.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
constexpr int kPeriod = VoiceAllocator::kControlPeriod;

fenwip::control::PerformInputs inputsFor(bool bothSides)
{
    fenwip::control::PerformInputs in;
    // Coupled lips integrate both sides, as a second voice or a side switch
    // does; uncoupled, the closed side rests.
    in.settings.coupling = bothSides ? 0.1 : 0.0;
    return in;
}

// An allocator prepared at rate with `voices` notes held, one octave apart
// from 60 up in fifths.
std::unique_ptr<VoiceAllocator> singing(double rate, int voices, const fenwip::control::PerformInputs& in)
{
    auto allocator = std::make_unique<VoiceAllocator>();
    allocator->prepare({rate, kPeriod, 0}, rate);
    allocator->primeVoices(in.settings, in.paramFrame);
    allocator->setLayout(fenwip::control::PerformLayout::polyphonic, 60, 100, false, false);
    for (int v = 0; v < voices; ++v)
        allocator->noteOn(60 + (v * 7) % 36, 100, 1000u + (unsigned) v, 16);
    return allocator;
}

void renderPeriod(VoiceAllocator& allocator, const fenwip::control::PerformInputs& in, std::array<float, kPeriod>& left,
                  std::array<float, kPeriod>& right)
{
    left.fill(0.0f);
    right.fill(0.0f);
    allocator.step(in);
    allocator.render(0, kPeriod, 0.3f, left.data(), right.data());
}

void performPath(benchmark::State& state)
{
    const double rate = (double) state.range(0);
    const int voices = (int) state.range(1);
    const bool bothSides = state.range(2) != 0;
    fenwip::dsp::ScopedFlushDenormals ftz;
    const auto in = inputsFor(bothSides);
    auto allocator = singing(rate, voices, in);
    std::array<float, kPeriod> left {}, right {};
    for (int p = 0; p < (int) (rate * 0.2) / kPeriod; ++p) // past the onsets
        renderPeriod(*allocator, in, left, right);

    const int periods = (int) (rate / kPeriod); // about one second per iteration
    for (auto _ : state)
    {
        for (int p = 0; p < periods; ++p)
        {
            renderPeriod(*allocator, in, left, right);
            benchmark::DoNotOptimize(left.data());
            benchmark::DoNotOptimize(right.data());
        }
        benchmark::ClobberMemory();
    }
    const double renderedSeconds = (double) periods * kPeriod / rate;
    state.counters["realtime_x"] =
        benchmark::Counter(renderedSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["held"] = allocator->activeHeldCount();
    state.SetLabel(std::to_string(voices) + (voices == 1 ? " voice" : " voices") + (bothSides ? ", both sides" : ""));
}

// Sixteen voices for 60 s in 64-sample blocks, each block timed as the block
// path's CPU guard times it.
void guardedMinute()
{
    constexpr double rate = 48000.0;
    constexpr int block = 64;
    fenwip::dsp::ScopedFlushDenormals ftz;
    const auto in = inputsFor(false);
    auto allocator = singing(rate, 16, in);
    fenwip::control::CpuGuard guard;
    guard.prepare();
    std::array<float, kPeriod> left {}, right {};
    int sheds = 0, overruns = 0, worstRun = 0;
    double worstLoad = 0.0;
    for (int b = 0; b < (int) (60.0 * rate) / block; ++b)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int p = 0; p < block / kPeriod; ++p)
            renderPeriod(*allocator, in, left, right);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double duration = block / rate;
        worstLoad = std::max(worstLoad, elapsed / duration);
        overruns += elapsed > fenwip::control::CpuGuard::kBudget * duration ? 1 : 0;
        if (guard.update(elapsed, duration, allocator->playingCount()))
        {
            ++sheds;
            allocator->shedOldestPlaying();
        }
        worstRun = std::max(worstRun, (int) guard.overruns);
    }
    std::printf("guard: 16 voices, 60 s in %d-sample blocks: %d blocks over budget, longest run %d, "
                "%d voices shed, cap %d, worst block %.0f %% of its duration\n",
                block, overruns, worstRun, sheds, (int) guard.cap, worstLoad * 100.0);
}
} // namespace

// realtime_x: audio seconds per CPU second. Targets at 48 kHz: sixteen
// voices at least 4, and at least a sixth of one voice's figure.
BENCHMARK(performPath)
    ->ArgNames({"rate", "voices", "sides"})
    ->Args({48000, 0, 0})
    ->Args({48000, 1, 0})
    ->Args({48000, 4, 0})
    ->Args({48000, 16, 0})
    ->Args({48000, 16, 1})
    ->Args({44100, 16, 0})
    ->Args({96000, 16, 0})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    guardedMinute();
    return 0;
}
