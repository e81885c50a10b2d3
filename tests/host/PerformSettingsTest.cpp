// Perform mode's level, pitch and octave across the keyboard and the
// player's controls, through the built bundle: low keys, which the range fold
// sings octaves up, are as loud as the high ones; every breath, tone and
// physics setting sings its note; and a note's vibrato keeps its octave.
#include "PerformHost.h"

#include "analysis/SongAnalysis.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace orvane::hosttest
{
namespace
{
constexpr float kVelocity100 = 100.0f / 127.0f;

double dbOf (double rms)
{
    return 20.0 * std::log10 (std::max (rms, 1e-12));
}

struct SungNote
{
    juce::AudioBuffer<float> audio;
    double levelDb = 0.0;     // RMS of both channels over the window
    double medianCents = 0.0; // median distance of 50 ms windows from the note's target
};

// Holds the note at velocity 100 and measures it over [fromSeconds, toSeconds).
SungNote singAndMeasure (juce::AudioPluginInstance& instance, int note, double fromSeconds, double toSeconds)
{
    SungNote sung;
    sung.audio = render (instance, host::makeHeldNote (note, 0.0, toSeconds + 0.05, kVelocity100), toSeconds);
    const int from = (int) (fromSeconds * kPerformRate);
    sung.levelDb = dbOf (host::measure (sung.audio, from, sung.audio.getNumSamples() - from).rms);
    const double target = foldedTarget (note);
    std::vector<double> errors;
    for (double c : songtest::windowCents (channel (sung.audio, 0), (std::size_t) from, 2400, kPerformRate,
                                           songtest::hzOfCents (target)))
        errors.push_back (c - target);
    sung.medianCents = songtest::median (errors);
    return sung;
}

// Keys 48 to 96 in octaves all sing 2093 Hz (the fold moves the low ones up),
// so they have one tract and one level; across the keyboard the level varies
// with the pitch sung, but within a few decibels. Defaults, velocity 100.
TEST (PerformLevel, LowKeysSingAsLoudAsTheHighOnes)
{
    auto instance = performInstance();
    ASSERT_NE (instance, nullptr);
    struct Key
    {
        int note;
        double levelDb;
        juce::AudioBuffer<float> audio;
    };
    std::vector<Key> keys;
    for (int note = 48; note <= 108; note += 4)
    {
        SCOPED_TRACE (testing::Message() << "note " << note);
        const auto sung = singAndMeasure (*instance, note, 0.2, 1.0);
        EXPECT_LT (std::fabs (sung.medianCents), 15.0)
            << "the note keeps its pitch; " << writeEvidence ("level_" + juce::String (note), sung.audio, kPerformRate);
        keys.push_back ({ note, sung.levelDb, sung.audio });
        RecordProperty ("level_db_" + std::to_string (note), juce::String (sung.levelDb, 1).toStdString());
    }
    const auto [quiet, loud] = std::minmax_element (keys.begin(), keys.end(),
                                                    [] (const Key& a, const Key& b) { return a.levelDb < b.levelDb; });
    EXPECT_LT (loud->levelDb - quiet->levelDb, 8.0)
        << "key " << quiet->note << " at " << quiet->levelDb << " dBFS, key " << loud->note << " at " << loud->levelDb
        << " dBFS; " << writeEvidence ("level_quietest_" + juce::String (quiet->note), quiet->audio, kPerformRate);

    std::vector<double> sameSung;
    for (const Key& k : keys)
        if (k.note % 12 == 0 && k.note <= 96)
            sameSung.push_back (k.levelDb);
    ASSERT_EQ (sameSung.size(), 5u);
    const auto [low, high] = std::minmax_element (sameSung.begin(), sameSung.end());
    EXPECT_LT (*high - *low, 3.0) << "keys 48, 60, 72, 84 and 96 sing one pitch";
}

struct ControlCell
{
    int note;
    double physics;
    double tone;
    double breath;
};

std::string nameOf (const ControlCell& c)
{
    return "note" + std::to_string (c.note) + "_physics" + juce::String (c.physics).toStdString() + "_tone"
           + juce::String (c.tone).toStdString() + "_breath" + juce::String (c.breath).toStdString();
}

// Every cell of breath x tone x physics sings, held steady (no motion, no
// tension noise), within 10 cents of its note: the tension is always the one
// for the activation the lips are given, and the bottom of the register adds
// no noise of its own when the player has none.
TEST (PerformTuning, EveryBreathToneAndPhysicsSingsItsNote)
{
    auto instance = performInstance ({ "perf.motion=0", "noise.beta_sigma=0" });
    ASSERT_NE (instance, nullptr);
    std::vector<ControlCell> cells;
    for (int note : { 72, 96 })
        for (double physics : { 0.0, 0.5, 1.0 })
            for (double tone : { 0.0, 0.6, 1.0 })
                for (double breath : { 0.15, 0.3, 0.7, 1.0 })
                    cells.push_back ({ note, physics, tone, breath });

    double worstCents = 0.0, quietestDb = 0.0;
    for (const auto& c : cells)
    {
        SCOPED_TRACE (nameOf (c));
        juce::String error;
        for (const auto& a : { "perf.physics=" + juce::String (c.physics), "perf.tone=" + juce::String (c.tone),
                               "perf.breath=" + juce::String (c.breath) })
            ASSERT_TRUE (host::applyAssignment (*instance, a, error)) << error;
        const auto sung = singAndMeasure (*instance, c.note, 0.3, 0.9);
        const bool sings = sung.levelDb > -50.0 && std::fabs (sung.medianCents) < 10.0;
        EXPECT_TRUE (sings) << sung.levelDb << " dBFS, " << sung.medianCents << " cents off; "
                            << writeEvidence ("tuning_" + nameOf (c), sung.audio, kPerformRate);
        worstCents = std::max (worstCents, std::fabs (sung.medianCents));
        quietestDb = std::min (quietestDb, sung.levelDb);
    }
    RecordProperty ("worst_cents", juce::String (worstCents, 2).toStdString());
    RecordProperty ("quietest_db", juce::String (quietestDb, 1).toStdString());
}

// The range fold sings each key in one octave. Where that puts the note near
// an edge of the map's band, its vibrato and scoop cross the edge; they stay
// in the note's octave instead of flickering an octave down, which would show
// as a line an octave below the note's. At the defaults and with full motion.
TEST (PerformFold, NoKeyFlickersAnOctaveDownWithItsArticulation)
{
    auto instance = performInstance();
    ASSERT_NE (instance, nullptr);
    for (const char* motion : { "perf.motion=0.3", "perf.motion=1" })
    {
        juce::String error;
        ASSERT_TRUE (host::applyAssignment (*instance, motion, error)) << error;
        for (int note = 48; note <= 108; ++note)
        {
            SCOPED_TRACE (testing::Message() << motion << ", note " << note);
            const auto out = render (*instance, host::makeHeldNote (note, 0.0, 0.8), 0.75);
            const auto left = channel (out, 0);
            const auto from = (std::size_t) (0.2 * kPerformRate), length = (std::size_t) (0.5 * kPerformRate);
            const double target = foldedTarget (note);
            const auto sung = songtest::peakNear (left, from, length, kPerformRate, songtest::hzOfCents (target), 150.0);
            const auto below = songtest::peakNear (left, from, length, kPerformRate, songtest::hzOfCents (target - 1200.0), 150.0);
            EXPECT_LT (dbOf (below.magnitude) - dbOf (sung.magnitude), -20.0)
                << writeEvidence ("fold_" + juce::String (motion).fromLastOccurrenceOf ("=", false, false) + "_"
                                      + juce::String (note),
                                  out, kPerformRate);
        }
    }
}

} // namespace
} // namespace orvane::hosttest
