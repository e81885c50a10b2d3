// Time of one paint of the plate page at the default window size (page scale
// 0.9 on a 1440 x 960 image): steady state with the cached background, and a
// cold paint that builds the background first. Target: steady <= 8 ms.
#include "PlatePage.h"
#include "PlateState.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "Snapshot.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
struct Fixture
{
    Fixture()
    {
        for (int k = 0; k < 900; ++k)
        {
            const bool breath = (k / 60) % 3 == 2;
            const float hz = 3200.0f + 1500.0f * std::sin(static_cast<float>(k) * 0.07f);
            PlateFeed::callback(&processor.getPlateFeed(), breath ? 0.0f : hz, breath ? 0.0f : 0.2f, 256);
        }
        editor = std::make_unique<OrvaneAudioProcessorEditor>(processor);
        orvane::ui::poseSingingFromFeed(editor->page());
    }

    juce::ScopedJuceInitialiser_GUI gui;
    OrvaneAudioProcessor processor;
    std::unique_ptr<OrvaneAudioProcessorEditor> editor;
    juce::Image target { juce::Image::ARGB, 1440, 960, false };
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void paintOnce(Fixture& f, juce::Rectangle<int> clip = { 0, 0, 1600, 1067 })
{
    juce::Graphics g(f.target);
    g.addTransform(juce::AffineTransform::scale(0.9f));
    g.reduceClipRegion(clip);
    f.editor->page().paintEntireComponent(g, false);
}

void FullPaintCachedBackground(benchmark::State& state)
{
    Fixture& f = fixture();
    paintOnce(f); // builds the background
    for (auto _ : state)
    {
        paintOnce(f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FullPaintCachedBackground)->Unit(benchmark::kMillisecond);

void FullPaintBuildingBackground(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
    {
        f.editor->page().state().background = {};
        paintOnce(f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FullPaintBuildingBackground)->Unit(benchmark::kMillisecond);

// The regions the animation repaints one by one.
void RegionPaint(benchmark::State& state)
{
    const juce::Rectangle<int> regions[] = { { 43, 133, 968, 718 }, { 1029, 445, 528, 224 }, { 43, 861, 968, 86 },
                                             { 1029, 679, 528, 334 }, { 40, 1017, 1520, 26 } };
    const char* names[] = { "fig1", "fig3", "fig4", "panel", "status" };
    Fixture& f = fixture();
    paintOnce(f);
    const auto index = static_cast<size_t>(state.range(0));
    state.SetLabel(names[index]);
    for (auto _ : state)
    {
        paintOnce(f, regions[index]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(RegionPaint)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
