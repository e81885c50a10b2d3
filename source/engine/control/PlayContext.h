#pragma once

#include <cstdint>

namespace fenwip::control {

// The per-block playing settings the playing mode reads. The defaults are the
// values the whistle path uses when a parameter is missing.
struct PlayContext
{
    std::int32_t noteRule = 0;       // 0 loud part, 1 steady parts, 2 landing, 3 average
    std::int32_t followKeyboard = 0; // 1 "Follow the keyboard", 0 "Own height"
    double sizeSemitones = 0.0;      // transposition of every singer
    bool firstOnNote = true;         // a note's first syllable is fully anchored to the key
    double snap = 0.0;               // anchoring amount 0..1 before the controller is added
    std::int32_t order = 0;          // 0 random start, 1 phrase start, 2 shuffled
    double pauseSeconds = 0.5;       // pause after a phrase or a shuffled run
    std::int32_t polyphony = 4;      // maximum singers; clamped to 1..16 by the mode
    double stereoSpread = 0.3;       // width of the random singer pan, 0..1
    double finalMinSeconds = 0.6;    // least singing time that earns a final call
    double naturalVariation = 1.0;   // amount 0..1 of random stretch and range
    double stretchMin = 0.8;
    double stretchMax[2] = {1.6, 2.0}; // ordinary syllables, swipe syllables
    double rateMin = 0.6;
    double rateMax = 1.6;
};

} // namespace fenwip::control
