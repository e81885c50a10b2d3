#pragma once

#include "bankgen/Song.h"

#include "dsp/Rng.h"

namespace bankgen {

// Draws the types' voices and lays out the song: phrase sizes, which type
// sings where (alarms never open a phrase), lengths with the recipe's exact
// extremes and total, gaps and onsets, "ear" flags and which renditions carry
// a variation model. Contours are rendered later.
SongDraft layOutSong(const BankRecipe& recipe, fenwip::dsp::Rng& rng);

} // namespace bankgen
