// editor_bench: what the plate's paints and ticks cost, measured side by
// side in one run after 10 s of simulated song (the text caches warm, the
// figures moving). The pages animate with their own tick on a clock the
// benchmark moves, one frame of song at a time.
//
// The reference B is the whole page at the default 1440 x 960 window with the
// two figures left out. Each round paints B and then each case, on the frames
// that follow; each case's ratio to B is the median of its ratios within the
// rounds:
//   Fig. 1's region <= 1.5 B, Fig. 2's region <= 0.5 B, one moving frame (the
//   four regions the animation repaints, in one paint) <= 2 B, the whole page
//   at 2160 x 1440 <= 4 B;
//   one tick while singing, without paint, <= 0.2 ms; one moving frame as the
//   tick makes it (the tick, then the regions it repainted, in one paint)
//   <= 2 B; at rest, one second of ticks (ten) with their repaints <= 1.5 B.
// Exit status 0 when every target is met, 1 otherwise.
#include "PlateState.h"
#include "PluginProcessor.h"
#include "ProcessorPlateHost.h"
#include "Snapshot.h"
#include "PreparedBirds.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using orvane::ui::PlatePage;

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kRounds = 150;

using orvane::ui::kFig1Repaint;
using orvane::ui::kFig2Repaint;
using orvane::ui::kFig3Repaint;
using orvane::ui::kFig4Repaint;
const juce::Rectangle<int> kWholePage { 0, 0, orvane::ui::kPageWidth, orvane::ui::kPageHeight };

// A finch-like song: syllables of 60..200 ms between 2.3 and 5.5 kHz,
// sweeping, with gaps of 30..350 ms; the same every run.
class Song
{
public:
    // Advances one animation frame, writing what the whistle engine would into the feed.
    void frame(PlateFeed& feed)
    {
        clock += kFrameSeconds;
        if (clock >= nextChange)
            turn();
        const double hz = voiced ? startHz + sweepHz * (clock - since) : 0.0;
        const double amp = voiced ? 0.12 + 0.1 * std::sin(30.0 * (clock - since)) : 0.0;
        for (int k = 0; k < 3; ++k)
            PlateFeed::callback(&feed, static_cast<float>(hz), static_cast<float>(amp), 267);
    }

private:
    void turn()
    {
        voiced = !voiced;
        since = clock;
        if (voiced)
        {
            startHz = 2300.0 + 3200.0 * random.nextDouble();
            sweepHz = (random.nextDouble() - 0.5) * 12000.0;
            nextChange = clock + 0.06 + 0.14 * random.nextDouble();
        }
        else
            nextChange = clock + 0.03 + 0.32 * random.nextDouble();
    }

    juce::Random random { 22937 };
    double clock = 0.0;
    bool voiced = false;
    double since = 0.0, nextChange = 0.0, startHz = 3000.0, sweepHz = 0.0;
};

// A page at a display scale, ticking on a clock of its own: the regions
// each tick repaints are collected, to be painted as the window would.
struct Page
{
    Page(orvane::ui::PlateHost& host, float pageScale, int width, int height)
        : page(host), scale(pageScale), target(juce::Image::ARGB, width, height, true)
    {
        page.state().useClock([this] { return milliseconds; });
        page.state().onRepaint = [this](juce::Rectangle<int> r) { invalid.add(r); };
        page.state().settleFit();
    }

    void tick(double seconds)
    {
        milliseconds += seconds * 1000.0;
        page.state().tick();
    }

    void paint(const juce::RectangleList<int>& clip, PlatePage::Impl::Figures figures)
    {
        juce::Graphics g(target);
        g.addTransform(juce::AffineTransform::scale(scale));
        g.reduceClipRegion(clip);
        const orvane::ui::ScopedTextCache cache(page.state().textCache);
        page.state().paintPage(g, figures);
    }

    // Paints what the ticks since the last call repainted, in one paint.
    void paintInvalid()
    {
        if (!invalid.isEmpty())
            paint(invalid, PlatePage::Impl::Figures::Drawn);
        invalid.clear();
    }

    PlatePage page;
    float scale;
    juce::Image target;
    double milliseconds = 1000.0;
    juce::RectangleList<int> invalid;
};

struct Case
{
    const char* name;
    double target; // largest allowed multiple of B; 0: reported only
    std::function<void()> paint;
    double targetMs = 0.0;          // largest allowed time instead, when not 0
    std::function<void()> prepare;  // untimed, before the case; the next frame when empty
    std::vector<double> ms;
    std::vector<double> ratios; // to the B painted just before, round by round
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double timed(const std::function<void()>& paint)
{
    const auto start = std::chrono::steady_clock::now();
    paint();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI gui;
    auto processor = std::make_unique<OrvaneAudioProcessor>();
    orvane::ui::ProcessorPlateHost host(*processor);
    Page window(host, 0.9f, 1440, 960);
    Page large(host, 1.35f, 2160, 1440);
    Song song;
    // A second plug-in that never sings, its page at rest.
    auto quietProcessor = std::make_unique<OrvaneAudioProcessor>();
    orvane::ui::ProcessorPlateHost quietHost(*quietProcessor);
    Page resting(quietHost, 0.9f, 1440, 960);
    // And one gliding from specimen to specimen: each tick writes the eleven
    // parameters and fits the bird anew.
    auto morphingProcessor = std::make_unique<OrvaneAudioProcessor>();
    orvane::ui::ProcessorPlateHost morphingHost(*morphingProcessor);
    Page morphing(morphingHost, 0.9f, 1440, 960);
    int specimen = 0;
    auto keepMorphing = [&] {
        if (!morphing.page.state().morph.has_value())
            morphing.page.state().morphTo(orvane::ui::specimens()[static_cast<size_t>(++specimen % 8)].params);
    };

    using Figures = PlatePage::Impl::Figures;
    juce::RectangleList<int> moving;
    for (const auto& r : { kFig1Repaint, kFig2Repaint, kFig3Repaint, kFig4Repaint })
        moving.add(r);

    auto nextSong = [&] { song.frame(processor->getPlateFeed()); };
    auto nextFrame = [&] {
        nextSong();
        window.tick(kFrameSeconds);
        large.tick(kFrameSeconds);
    };
    auto everything = [&] {
        window.paint(moving, Figures::Drawn);
        window.paint(kWholePage, Figures::Drawn);
        large.paint(kWholePage, Figures::Drawn);
    };
    auto restingSecond = [&] {
        for (int t = 0; t < 10; ++t)
        {
            resting.tick(0.1);
            resting.paintInvalid();
        }
    };
    for (int f = 0; f < static_cast<int>(10.0 / kFrameSeconds); ++f)
    {
        nextFrame();
        everything();
    }
    for (int second = 0; second < 10; ++second)
        restingSecond();

    std::vector<Case> cases = {
        { "page 1440x960, figures blanked (B)", 0.0, [&] { window.paint(kWholePage, Figures::Blanked); }, {} },
        { "Fig. 1 region", 1.5, [&] { window.paint(kFig1Repaint, Figures::Drawn); }, {} },
        { "Fig. 2 region", 0.5, [&] { window.paint(kFig2Repaint, Figures::Drawn); }, {} },
        { "moving frame (Figs. 1-4)", 2.0, [&] { window.paint(moving, Figures::Drawn); }, {} },
        { "page 2160x1440", 4.0, [&] { large.paint(kWholePage, Figures::Drawn); }, {} },
        { "page 1440x960", 0.0, [&] { window.paint(kWholePage, Figures::Drawn); }, {} },
        { "page 2160x1440, figures blanked", 0.0, [&] { large.paint(kWholePage, Figures::Blanked); }, {} },
        { "Fig. 3 region", 0.0, [&] { window.paint(kFig3Repaint, Figures::Drawn); }, {} },
        { "Fig. 4 region", 0.0, [&] { window.paint(kFig4Repaint, Figures::Drawn); }, {} },
        { "tick while singing, no paint", 0.0, [&] { window.tick(kFrameSeconds); }, 0.2, [&] {
             nextSong();
             large.tick(kFrameSeconds);
         } },
        { "moving frame: tick, then its repaints", 2.0,
          [&] {
              window.tick(kFrameSeconds);
              window.paintInvalid();
          },
          0.0,
          [&] {
              nextSong();
              large.tick(kFrameSeconds);
              window.invalid.clear();
          } },
        { "tick during a morph, no paint", 0.0, [&] { morphing.tick(kFrameSeconds); }, 0.2, keepMorphing },
        { "at rest: 10 ticks (1 s) and their repaints", 1.5, restingSecond, 0.0, [] {} },
    };
    // Each round paints B and then every case once, on the next frames; the
    // ratio is taken within the round, so a change in the machine's load
    // between rounds moves both sides of it alike.
    Case& reference = cases.front();
    for (int round = 0; round < kRounds; ++round)
    {
        nextFrame();
        const double b = timed(reference.paint);
        reference.ms.push_back(b);
        for (size_t i = 1; i < cases.size(); ++i)
        {
            if (cases[i].prepare)
                cases[i].prepare();
            else
                nextFrame();
            const double ms = timed(cases[i].paint);
            cases[i].ms.push_back(ms);
            cases[i].ratios.push_back(ms / b);
        }
    }

    bool allMet = true;
    std::printf("%-44s %9s %8s %8s\n", "medians of 150 rounds", "ms", "x B", "target");
    std::printf("%-44s %9.3f\n", reference.name, median(reference.ms));
    for (size_t i = 1; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        const double ratio = median(c.ratios), ms = median(c.ms);
        const bool met = (c.target <= 0.0 || ratio <= c.target) && (c.targetMs <= 0.0 || ms <= c.targetMs);
        allMet = allMet && met;
        if (c.target > 0.0)
            std::printf("%-44s %9.3f %8.2f %6.1f B %s\n", c.name, ms, ratio, c.target, met ? "met" : "MISSED");
        else if (c.targetMs > 0.0)
            std::printf("%-44s %9.3f %8.2f %5.2f ms %s\n", c.name, ms, ratio, c.targetMs, met ? "met" : "MISSED");
        else
            std::printf("%-44s %9.3f %8.2f\n", c.name, ms, ratio);
    }
    return allMet ? 0 : 1;
}
