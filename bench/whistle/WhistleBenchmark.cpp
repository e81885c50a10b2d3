// Real-time factor of the whistle path at 48 kHz in 256-sample blocks:
// (a) the defaults with four held keys, (b) sixteen held keys with the full
// anatomy (lips +1, second voice, tremor, rattle, breath) and the room.
// The "realtime_x" counter is seconds of audio per second of this thread's
// CPU time.
#include "control/SyllableBank.h"
#include "control/SyllableEngine.h"
#include "dsp/WhistleOutputStage.h"
#include "io/SyllableBankReader.h"
#include "model/anatomy/Bird.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace fenwip;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kBlocksPerIteration = 188; // about one second

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The merged factory banks (ORVANE_BENCH_BANKS may name another folder with
// the two documents), or a plain stand-in when they cannot be read.
const control::SyllableBank& benchBank()
{
    static const control::SyllableBank bank = [] {
        const char* override = std::getenv("ORVANE_BENCH_BANKS");
        const std::string dir = override != nullptr ? override : ORVANE_BANK_DIR;
        try
        {
            const auto first = io::parseSyllableBank(readFile(dir + "/hf_22938_bank.json"));
            const auto second = io::parseSyllableBank(readFile(dir + "/hf_22937_bank.json"));
            return control::mergeSyllableBanks(first, second);
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "factory banks unavailable (%s); using a stand-in bank\n", e.what());
        }
        control::SyllableBankBuilder builder;
        for (int p = 0; p < 20; ++p)
        {
            builder.beginPhrase();
            for (int i = 0; i < 12; ++i)
            {
                std::vector<double> f(120);
                for (std::size_t k = 0; k < f.size(); ++k)
                    f[k] = 3000.0 + 20.0 * static_cast<double>(k) + 100.0 * i;
                const std::vector<float> a(120, 0.5f);
                builder.addSyllable(140 * i, f, a, {10500, 10500, 10500, 10500}, i == 11 ? "alarm" : "swipe",
                                    true, false);
            }
        }
        builder.setCentres({10500, 10500, 10500, 10500});
        return builder.finish();
    }();
    return bank;
}

// CPU time of this thread: the real-time factor on one core, whatever else
// the machine runs.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void runPath(benchmark::State& state, int keys, bool fullAnatomy)
{
    control::SyllableEngine engine;
    engine.prepare(kRate, &benchBank(), nullptr, nullptr, 1);
    dsp::WhistleOutputStage output;
    output.prepare(kRate, 12, -6.0f);

    model::anatomy::Bird bird;
    if (fullAnatomy)
    {
        model::anatomy::Params p;
        p.lips = 1.0;
        p.twin_st = 7.0;
        p.tremor = 1.0;
        p.buzz = 1.0;
        p.breath = 1.0;
        bird.set(p);
    }
    control::WhistleSettings settings;
    settings.polyphony = keys;
    settings.bird = &bird; // the default bird is neutral: plain rendering
    settings.room = true;

    std::vector<control::PlayEvent> held;
    for (int k = 0; k < keys; ++k)
        held.push_back({control::PlayEvent::NoteOn, k * 13, 55 + k, 0.8f});
    std::vector<float> left(kBlock), right(kBlock), outL(kBlock), outR(kBlock);
    float* out[] = {outL.data(), outR.data()};
    engine.process(held.data(), keys, kBlock, settings, left.data(), right.data());
    for (int b = 0; b < 400; ++b) // past the first syllables, into the song
        engine.process(nullptr, 0, kBlock, settings, left.data(), right.data());

    double cpuSeconds = 0.0;
    for (auto _ : state)
    {
        const double before = threadCpuSeconds();
        for (int b = 0; b < kBlocksPerIteration; ++b)
        {
            engine.process(nullptr, 0, kBlock, settings, left.data(), right.data());
            output.render(left.data(), right.data(), kBlock, out, 2, 0, false);
        }
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
        cpuSeconds += threadCpuSeconds() - before;
    }
    const double audioSeconds = static_cast<double>(state.iterations()) * kBlocksPerIteration * kBlock / kRate;
    state.counters["realtime_x"] = cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0;
}

void BM_WhistleDefaultsFourKeys(benchmark::State& state) { runPath(state, 4, false); }
void BM_WhistleSixteenKeysFullAnatomyRoom(benchmark::State& state) { runPath(state, 16, true); }

BENCHMARK(BM_WhistleDefaultsFourKeys)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WhistleSixteenKeysFullAnatomyRoom)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
