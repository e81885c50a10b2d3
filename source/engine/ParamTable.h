/*
 * Describes the plugin's parameters as fixed rows and ties each text id to a row number that can
 * be worked out at compile time. kParamIds lists the ids in row order, paramRow searches that
 * list, and the row namespace writes out the same positions as named constants. The three must
 * stay in one order, and kNumParams must match their length. Readers use a row number directly as
 * an index into the parameter cache and the table.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace fenwip
{
// One row of the parameter table. The table's order is the order hosts list
// the parameters, the order of the processor's parameter cache and the order
// the engines index by.
struct ParamDef
{
    std::int64_t index;
    std::string_view id;
    std::string_view name;
    std::string_view unit;
    double min, max;
    double defaultValue;
    double skew; // exponent of the normalised mapping (1 = linear)
    std::string_view group;
};

// Sizes both kParamTable and kParamIds, so valid rows run from 0 to 78. Adding a parameter means
// raising this together with adding a new id and a new row constant.
constexpr int kNumParams = 79;

extern const std::array<ParamDef, kNumParams> kParamTable;

// engine.oversampling index to factor; 0 means automatic.
constexpr std::array<int, 5> kOversamplingChoiceValues { 0, 1, 2, 4, 8 };

// Row of a parameter id, or -1. Usable in constant expressions, so readers
// index the cache without looking ids up at run time.
constexpr int paramRow(std::string_view id);

namespace detail
{
// Position in this list is the row: the id at index i is the one paramRow returns i for. Inserting
// an id anywhere but the end shifts every later row, so the constants in row and the order of
// kParamTable would have to shift with it.
constexpr std::array<std::string_view, kNumParams> kParamIds {
    "resp.pressure",
    "resp.attack_ms",
    "resp.release_ms",
    "src.gamma",
    "src.L.beta",
    "src.L.alpha_offset",
    "src.R.beta",
    "src.R.alpha_offset",
    "src.L.gate",
    "src.R.gate",
    "src.coupling",
    "noise.beta_sigma",
    "noise.beta_bandwidth_hz",
    "noise.aspiration",
    "trachea.length_mm",
    "trachea.reflection",
    "trachea.loss",
    "trachea.input_gain",
    "oec.freq_hz",
    "oec.damping",
    "beak.gape",
    "beak.damping",
    "out.radiation",
    "out.gain_db",
    "out.master_db",
    "perf.range_fold",
    "perf.mode",
    "perf.breath",
    "perf.tone",
    "perf.physics",
    "perf.motion",
    "perf.range",
    "perf.speed",
    "perf.snap",
    "perf.glide_ms",
    "perf.bend_range_st",
    "perf.scale",
    "perf.root",
    "perf.oec_tracking",
    "perf.gape_tracking",
    "perf.side_switch_cents",
    "perf.leash",
    "perf.variation",
    "perf.density",
    "perf.tempo_sync",
    "perf.sync_division",
    "perf.voice_bank",
    "perf.polyphony",
    "perf.seed",
    "perf.freeze",
    "out.stereo_spread",
    "body.size",
    "engine.oversampling",
    "engine.seed",
    "test.freq_hz",
    "test.gain_db",
    "test.waveform",
    "voice.type",
    "voice.harmonics",
    "perf.note_rule",
    "perf.mapping",
    "perf.first_on_note",
    "perf.order",
    "perf.pause_s",
    "perf.size_st",
    "out.room",
    "perf.natural_variation",
    "anat.on",
    "anat.size",
    "anat.trachea_mm",
    "anat.pouch",
    "anat.beak_mm",
    "anat.gape",
    "anat.lips",
    "anat.tuning",
    "anat.twin_st",
    "anat.buzz",
    "anat.tremor",
    "anat.breath",
};
} // namespace detail

// Linear scan over the 79 ids, where the first equal id wins. For example, paramRow("perf.mode")
// returns 26, the value of row::kPerfMode, and a constant expression such as a static_assert can
// compare the two at compile time.
constexpr int paramRow(std::string_view id)
{
    for (int i = 0; i < kNumParams; ++i)
        if (detail::kParamIds[(size_t) i] == id)
            return i;
    // An unknown id gives -1, which is not a valid index, so a caller must test for it before
    // indexing the cache or the table.
    return -1;
}

// Named rows for the readers.
namespace row
{
// Each constant repeats the position of its id in detail::kParamIds; for example, kRespPressure is
// 0 because "resp.pressure" is the first id. The numbers are written out by hand, so they must be
// renumbered whenever the list changes.
constexpr int kRespPressure = 0;
constexpr int kRespAttackMs = 1;
constexpr int kRespReleaseMs = 2;
constexpr int kSrcGamma = 3;
constexpr int kSrcLBeta = 4;
constexpr int kSrcLAlphaOffset = 5;
constexpr int kSrcRBeta = 6;
constexpr int kSrcRAlphaOffset = 7;
constexpr int kSrcLGate = 8;
constexpr int kSrcRGate = 9;
constexpr int kSrcCoupling = 10;
constexpr int kNoiseBetaSigma = 11;
constexpr int kNoiseBetaBandwidthHz = 12;
constexpr int kNoiseAspiration = 13;
constexpr int kTracheaLengthMm = 14;
constexpr int kTracheaReflection = 15;
constexpr int kTracheaLoss = 16;
constexpr int kTracheaInputGain = 17;
constexpr int kOecFreqHz = 18;
constexpr int kOecDamping = 19;
constexpr int kBeakGape = 20;
constexpr int kBeakDamping = 21;
constexpr int kOutRadiation = 22;
constexpr int kOutGainDb = 23;
constexpr int kOutMasterDb = 24;
constexpr int kPerfRangeFold = 25;
constexpr int kPerfMode = 26;
constexpr int kPerfBreath = 27;
constexpr int kPerfTone = 28;
constexpr int kPerfPhysics = 29;
constexpr int kPerfMotion = 30;
constexpr int kPerfRange = 31;
constexpr int kPerfSpeed = 32;
constexpr int kPerfSnap = 33;
constexpr int kPerfGlideMs = 34;
constexpr int kPerfBendRangeSt = 35;
constexpr int kPerfScale = 36;
constexpr int kPerfRoot = 37;
constexpr int kPerfOecTracking = 38;
constexpr int kPerfGapeTracking = 39;
constexpr int kPerfSideSwitchCents = 40;
constexpr int kPerfLeash = 41;
constexpr int kPerfVariation = 42;
constexpr int kPerfDensity = 43;
constexpr int kPerfTempoSync = 44;
constexpr int kPerfSyncDivision = 45;
constexpr int kPerfVoiceBank = 46;
constexpr int kPerfPolyphony = 47;
constexpr int kPerfSeed = 48;
constexpr int kPerfFreeze = 49;
constexpr int kOutStereoSpread = 50;
constexpr int kBodySize = 51;
// Row of engine.oversampling, whose value indexes kOversamplingChoiceValues; index 3, for example,
// picks a factor of 4.
constexpr int kEngineOversampling = 52;
constexpr int kEngineSeed = 53;
constexpr int kTestFreqHz = 54;
constexpr int kTestGainDb = 55;
constexpr int kTestWaveform = 56;
constexpr int kVoiceType = 57;
constexpr int kVoiceHarmonics = 58;
constexpr int kPerfNoteRule = 59;
constexpr int kPerfMapping = 60;
constexpr int kPerfFirstOnNote = 61;
constexpr int kPerfOrder = 62;
constexpr int kPerfPauseS = 63;
constexpr int kPerfSizeSt = 64;
constexpr int kOutRoom = 65;
constexpr int kPerfNaturalVariation = 66;
// The anat rows, 67 to 78, form the last contiguous block of the table.
constexpr int kAnatOn = 67;
constexpr int kAnatSize = 68;
constexpr int kAnatTracheaMm = 69;
constexpr int kAnatPouch = 70;
constexpr int kAnatBeakMm = 71;
constexpr int kAnatGape = 72;
constexpr int kAnatLips = 73;
constexpr int kAnatTuning = 74;
constexpr int kAnatTwinSt = 75;
constexpr int kAnatBuzz = 76;
constexpr int kAnatTremor = 77;
// The last row, equal to kNumParams - 1.
constexpr int kAnatBreath = 78;
} // namespace row
} // namespace fenwip
