// Many physical-model voices singing held notes in 32-sample control
// sub-blocks at 48 kHz with automatic oversampling: 1, 4 and 16 voices
// rendered one by one through BirdVoice and side by side through VoiceQuad
// lanes, left side only and both sides. Prints each case's real-time factor
// (audio seconds per CPU second on one core) and then what 1, 4 and 16
// voices cost in single scalar voices. The cases run repeatedly in random
// interleaved order and the summary takes medians, so a machine whose
// speed drifts (other work on it) moves both sides of a ratio alike.
#include "dsp/ScopedFlushDenormals.h"
#include "model/BirdVoice.h"
#include "model/VoiceQuad.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kSubBlock = 32;

// Voice k's two frames: its own pitch and throat, both moving every
// sub-block (as perform mode moves them), the right side open or closed.
struct Song
{
    fenwip::ControlFrame rising, falling;
};

Song songFor(int k, bool bothSides)
{
    Song song;
    fenwip::ControlFrame& a = song.rising;
    a.pressure = 0.78f;
    a.betaL = 0.3f + 0.02f * (float) k;
    a.betaR = 0.5f + 0.01f * (float) k;
    a.gateR = bothSides ? 1.0f : 0.0f;
    a.oecFreqHz = 3000.0f + 40.0f * (float) k;
    song.falling = a;
    song.falling.betaL += 0.05f;
    song.falling.oecFreqHz += 200.0f;
    return song;
}

fenwip::VoiceSettings settingsFor(int k)
{
    fenwip::VoiceSettings settings;
    settings.bodyScale = 1.0 + 0.01 * (double) (k % 5); // each note's own body jitter
    return settings;
}

void startVoice(fenwip::BirdVoice& voice, int k)
{
    voice.applySettings(settingsFor(k));
    voice.reset((std::uint64_t) (k + 1));
    voice.primeLabial({});
}

void setFrames(fenwip::BirdVoice& voice, const Song& song, bool rising)
{
    voice.frameFrom = rising ? song.rising : song.falling;
    voice.frameTo = rising ? song.falling : song.rising;
    // Perform mode applies every voice's settings every sub-block.
    voice.applySettings(voice.currentSettings());
}

void report(benchmark::State& state, int voices, int blocks)
{
    const double renderedSeconds = (double) blocks * kSubBlock / kRate;
    state.counters["realtime_x"] =
        benchmark::Counter(renderedSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["voices"] = voices;
}

void scalarVoices(benchmark::State& state)
{
    const int count = (int) state.range(0);
    const bool bothSides = state.range(1) != 0;
    fenwip::dsp::ScopedFlushDenormals ftz;
    std::vector<std::unique_ptr<fenwip::BirdVoice>> voices;
    std::vector<Song> songs;
    for (int k = 0; k < count; ++k)
    {
        voices.push_back(std::make_unique<fenwip::BirdVoice>());
        voices.back()->prepare({kRate, kSubBlock, 0});
        startVoice(*voices.back(), k);
        songs.push_back(songFor(k, bothSides));
    }
    std::array<float, kSubBlock> out {};
    const int blocks = (int) (kRate / kSubBlock); // one second per iteration
    bool rising = true;
    for (auto _ : state)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int k = 0; k < count; ++k)
            {
                setFrames(*voices[(size_t) k], songs[(size_t) k], rising);
                voices[(size_t) k]->render(kSubBlock, out.data());
                benchmark::DoNotOptimize(out.data());
            }
            rising = !rising;
        }
        benchmark::ClobberMemory();
    }
    report(state, count, blocks);
}

void lanedVoices(benchmark::State& state)
{
    const int count = (int) state.range(0);
    const bool bothSides = state.range(1) != 0;
    fenwip::dsp::ScopedFlushDenormals ftz;
    const int quadCount = (count + 3) / 4;
    std::vector<std::unique_ptr<fenwip::VoiceQuad>> quads;
    std::vector<Song> songs;
    for (int q = 0; q < quadCount; ++q)
    {
        quads.push_back(std::make_unique<fenwip::VoiceQuad>());
        quads.back()->prepare({kRate, kSubBlock, 0});
    }
    for (int k = 0; k < count; ++k)
    {
        startVoice(quads[(size_t) (k / 4)]->voice(k % 4), k);
        songs.push_back(songFor(k, bothSides));
    }
    std::array<std::array<float, kSubBlock>, 4> out {};
    float* const outs[4] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
    const int blocks = (int) (kRate / kSubBlock);
    bool rising = true;
    for (auto _ : state)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int q = 0; q < quadCount; ++q)
            {
                unsigned active = 0;
                for (int l = 0; l < 4 && 4 * q + l < count; ++l)
                {
                    setFrames(quads[(size_t) q]->voice(l), songs[(size_t) (4 * q + l)], rising);
                    active |= 1u << l;
                }
                quads[(size_t) q]->render(kSubBlock, outs, active);
                benchmark::DoNotOptimize(out.data());
            }
            rising = !rising;
        }
        benchmark::ClobberMemory();
    }
    report(state, count, blocks);
}

// Keeps every case's real-time factor, then prints the costs relative to
// one scalar voice.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            const auto found = run.counters.find("realtime_x");
            // Repeated cases report their median; a single run itself.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (found != run.counters.end() && (median || run.repetitions <= 1))
                factors[run.run_name.str()] = found->second.value;
        }
    }

    void printSummary() const
    {
        for (const char* sides : {"0", "1"})
        {
            const double one = factor("scalarVoices", 1, sides);
            if (one <= 0.0)
                continue;
            std::printf("\n%s: one scalar voice %.1fx real time\n",
                        sides[0] == '0' ? "left side only" : "both sides", one);
            for (int count : {1, 4, 16})
                for (const char* kind : {"scalarVoices", "lanedVoices"})
                {
                    const double x = factor(kind, count, sides);
                    if (x > 0.0)
                        std::printf("  %2d %-6s voices: %6.2fx real time, cost of %5.2f single voices\n", count,
                                    kind[0] == 's' ? "scalar" : "laned", x, one / x);
                }
        }
    }

private:
    double factor(const char* kind, int count, const char* sides) const
    {
        const std::string prefix =
            std::string(kind) + "/voices:" + std::to_string(count) + "/sides:" + sides;
        for (const auto& [name, value] : factors)
            if (name.rfind(prefix, 0) == 0)
                return value;
        return 0.0;
    }

    std::map<std::string, double> factors;
};
} // namespace

BENCHMARK(scalarVoices)
    ->ArgNames({"voices", "sides"})
    ->ArgsProduct({{1, 4, 16}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(lanedVoices)
    ->ArgNames({"voices", "sides"})
    ->ArgsProduct({{1, 4, 16}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

int main(int argc, char** argv)
{
    // Seven interleaved repetitions unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=7";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {repetitions, interleaving, aggregates});
    argc = (int) args.size();
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
