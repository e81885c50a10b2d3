/*
 * Builds the table of prepared birds once and tells whether the values on show match one of them.
 * Each row starts from the finch's default values with only a few fields replaced. specimens()
 * keeps the table in a function-local static, and showsSpecimen() compares the shown values with a
 * target field by field.
 */
#include "PreparedBirds.h"

#include "AnatomyParameters.h"

#include <cmath>

namespace orvane::ui
{
namespace
{
// The first row passes an empty list, so it is the finch untouched; every later row differs from
// the finch only in the fields it names.
std::vector<Specimen> buildSpecimens()
{
    return {
        { "The finch", with({}),
          "The house finch whose songs were recorded: the sound of today, untouched." },
        { "Long-necked", with({ { kTracheaField, 72.0 }, { kTuningField, 0.35 } }),
          "A windpipe twice as long and a lazy throat: the echoes of the pipe pick some notes out and swallow "
          "others." },
        { "Small-throated", with({ { kPouchField, 0.32 }, { kGapeField, 0.8 } }),
          "A throat pouch too small to follow the notes: the overtones are no longer taken away, the voice turns "
          "thin and nasal." },
        { "Heavy-billed", with({ { kBeakField, 17.0 }, { kGapeField, 0.15 }, { kLipsField, 0.5 } }),
          "A long beak, hardly opened, on a reedy orvane: muffled, like singing into a pipe." },
        { "Two-voiced", with({ { kTwinField, 7.0 }, { kLipsField, 0.2 } }),
          "Both sides of the orvane sing at once, a fifth apart, as thrushes do." },
        { "Rattler", with({ { kBuzzField, 0.85 }, { kLipsField, 0.6 }, { kSizeField, 1.25 } }),
          "Slack membranes on pressed lips: every note comes out as a dry rattle." },
        { "Trembler", with({ { kTremorField, 0.75 }, { kBreathField, 0.35 } }),
          "Muscles that never hold still and lips that leak: a shivering, breathy warble." },
        { "Giant",
          with({ { kSizeField, 2.0 },
                 { kTracheaField, 40.0 },
                 { kPouchField, 1.4 },
                 { kLipsField, 0.45 },
                 { kBuzzField, 0.25 } }),
          "Twice the finch in every direction: the song drops an octave and the windpipe colours it." },
    };
}
} // namespace

fenwip::model::anatomy::Params with(std::initializer_list<std::pair<int, double>> changes)
{
    fenwip::model::anatomy::Params p; // the finch: every field at its default
    // Each pair simply assigns, so if an index is listed twice, the later value wins.
    for (const auto& [index, value] : changes)
        fenwip::model::anatomy::field(p, index) = value;
    return p;
}

const std::vector<Specimen>& specimens()
{
    // A function-local static is built on the first call, is initialised only once even if several
    // threads make that first call, and lives until the program ends, so the returned reference
    // stays valid.
    static const std::vector<Specimen> table = buildSpecimens();
    return table;
}

bool showsSpecimen(const fenwip::model::anatomy::Params& shown, const fenwip::model::anatomy::Params& target)
{
    using namespace fenwip::model::anatomy;
    // The target is sanitised first, so a specimen whose listed values sanitising would move still
    // matches shown values that have been sanitised the same way.
    const Params wanted = sanitised(target);
    for (int i = 0; i < kParamCount; ++i)
    {
        const ParamRange& range = kParamRanges[i];
        // The tolerance scales with each range: a range from 0 to 100 allows 0.1 either way.
        const double tolerance = (range.max - range.min) / 1000.0;
        // Written as a negated less-or-equal so that a NaN on either side counts as a mismatch
        // rather than a match.
        if (!(std::abs(field(shown, i) - field(wanted, i)) <= tolerance))
            return false;
    }
    return true;
}

} // namespace orvane::ui
