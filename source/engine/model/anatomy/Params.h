#pragma once

// The eleven plate values of the bird's anatomy, in the order of the anat.
// parameters. Plain data; Bird::set sanitises and clamps a copy.

namespace fenwip::model::anatomy {

struct Params
{
    double size = 1.0;        // body size factor
    double trachea_mm = 33.0; // windpipe length
    double pouch = 1.0;       // throat-pouch volume factor
    double beak_mm = 8.0;     // beak length
    double gape = 0.5;        // beak opening, 0..1
    double lips = 0.0;        // -1 soft (fewer harmonics) .. +1 hard (more)
    double tuning = 1.0;      // 1: pouch follows the note, 0: stays at rest
    double twin_st = 0.0;     // interval of the second voice in semitones
    double buzz = 0.0;        // rattle amount
    double tremor = 0.0;      // tremor amount
    double breath = 0.0;      // breath-noise amount
};

inline constexpr int kParamCount = 11;

// Range and default of one Params field, in field order.
struct ParamRange
{
    double min;
    double max;
    double defaultValue;
};

inline constexpr ParamRange kParamRanges[kParamCount] = {
    {0.5, 2.0, 1.0},   {14.0, 80.0, 33.0}, {0.3, 3.2, 1.0},   {3.5, 18.0, 8.0},
    {0.05, 0.95, 0.5}, {-1.0, 1.0, 0.0},   {0.0, 1.0, 1.0},   {-12.0, 12.0, 0.0},
    {0.0, 1.0, 0.0},   {0.0, 1.0, 0.0},    {0.0, 1.0, 0.0},
};

// Field access by index (0..10, field order) so sanitising and comparing
// walk one table instead of eleven copies of the same line.
double& field(Params& p, int index);
double field(const Params& p, int index);

// Non-finite values become their default, then each is clamped to its range.
Params sanitised(const Params& p);

// The second side sings its own note once it stands this far from the first.
bool secondVoiceOn(double twinSt);

} // namespace fenwip::model::anatomy
