#pragma once

#include "bankgen/Song.h"

#include <stdexcept>

namespace bankgen {

// The song drawn cannot be fitted; another draw usually can.
class CentreFitError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Moves a rendered song's pitches so that the medians of its anchors are
// exactly the recipe's centres, and so that together with the other bank
// (whose centres are otherCentres) the medians are exactly merged.
//
// How: per rule r the own and the other bank's centres bound a band. Per rule
// three pivot syllables are shifted so that their anchor of that rule is
// exactly the own centre (two of them) or the merged centre (one), their
// other anchors outside the other bands. Every other anchor is kept out of its
// band and the counts below and above are balanced; then both banks' and the
// merged medians fall on the pivots.
// Throws CentreFitError when it cannot reach that.
void fitCentres(const BankRecipe& recipe, const control::RuleValues& otherCentres,
                const control::RuleValues& merged, double centreCents, SongDraft& song);

} // namespace bankgen
