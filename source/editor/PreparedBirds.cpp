#include "PreparedBirds.h"

#include <cmath>

namespace orvane::ui
{
namespace
{
namespace slot
{
constexpr int size = 0, trachea = 1, pouch = 2, beak = 3, gape = 4, lips = 5, tuning = 6, twin = 7, buzz = 8,
              tremor = 9, breath = 10;
}

std::vector<Specimen> buildSpecimens()
{
    using namespace slot;
    return {
        { "The finch", with({}),
          "The house finch whose songs were recorded: the sound of today, untouched." },
        { "Long-necked", with({ { trachea, 72.0 }, { tuning, 0.35 } }),
          "A windpipe twice as long and a lazy throat: the echoes of the pipe pick some notes out and swallow "
          "others." },
        { "Small-throated", with({ { pouch, 0.32 }, { gape, 0.8 } }),
          "A throat pouch too small to follow the notes: the overtones are no longer taken away, the voice turns "
          "thin and nasal." },
        { "Heavy-billed", with({ { beak, 17.0 }, { gape, 0.15 }, { lips, 0.5 } }),
          "A long beak, hardly opened, on a reedy orvane: muffled, like singing into a pipe." },
        { "Two-voiced", with({ { twin, 7.0 }, { lips, 0.2 } }),
          "Both sides of the orvane sing at once, a fifth apart, as thrushes do." },
        { "Rattler", with({ { buzz, 0.85 }, { lips, 0.6 }, { size, 1.25 } }),
          "Slack membranes on pressed lips: every note comes out as a dry rattle." },
        { "Trembler", with({ { tremor, 0.75 }, { breath, 0.35 } }),
          "Muscles that never hold still and lips that leak: a shivering, breathy warble." },
        { "Giant", with({ { size, 2.0 }, { trachea, 40.0 }, { pouch, 1.4 }, { lips, 0.45 }, { buzz, 0.25 } }),
          "Twice the finch in every direction: the song drops an octave and the windpipe colours it." },
    };
}
} // namespace

fenwip::model::anatomy::Params with(std::initializer_list<std::pair<int, double>> changes)
{
    fenwip::model::anatomy::Params p; // the finch: every field at its default
    for (const auto& [index, value] : changes)
        fenwip::model::anatomy::field(p, index) = value;
    return p;
}

const std::vector<Specimen>& specimens()
{
    static const std::vector<Specimen> table = buildSpecimens();
    return table;
}

bool showsSpecimen(const fenwip::model::anatomy::Params& shown, const fenwip::model::anatomy::Params& target)
{
    using namespace fenwip::model::anatomy;
    const Params wanted = sanitised(target);
    for (int i = 0; i < kParamCount; ++i)
    {
        const ParamRange& range = kParamRanges[i];
        const double tolerance = (range.max - range.min) / 1000.0;
        if (!(std::abs(field(shown, i) - field(wanted, i)) <= tolerance))
            return false;
    }
    return true;
}

} // namespace orvane::ui
