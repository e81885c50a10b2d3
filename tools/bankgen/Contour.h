#pragma once

#include "bankgen/Song.h"

namespace bankgen {

// Renders one syllable's pitch and amplitude contours as they will be
// written (Hz to 0.01, amplitude to 0.0001), with its anchors, rule span and
// largest step. centreCents is the pitch the bank's types are placed around.
void renderSyllable(const TypeRecipe& type, const TypeVoice& voice, const ShapeKnobs& knobs,
                    double centreCents, SyllableDraft& s);

// Re-renders every syllable of a song.
void renderSong(const BankRecipe& recipe, double centreCents, SongDraft& song);

} // namespace bankgen
