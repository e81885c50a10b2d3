#pragma once

#include "control/PlayContext.h"
#include "control/PlayEvent.h"
#include "control/SyllableRequest.h"

#include <cstdint>

namespace fenwip::control {

struct SyllableBank;

// Turns the keyboard into syllable requests. Audio thread apart from
// prepare and setBank. Call order: prepare, then setBank and reset, then
// process once per sub-block with events sorted by sampleOffset.
class PlayingMode
{
public:
    virtual ~PlayingMode() = default;

    virtual void prepare(double sampleRate) = 0;
    virtual void reset(std::uint64_t seed) = 0;
    virtual void setBank(const SyllableBank* bank) = 0;
    // Advances the mode's clock by nSamples and returns the number of
    // requests written to out (at most maxOut), each inside 0..nSamples-1.
    virtual int process(const PlayEvent* events, int nEvents, int nSamples, const PlayContext& context,
                        SyllableRequest* out, int maxOut) = 0;
    // Silences every singer and cancels the final calls, without new ones,
    // and lets the sustain pedal up.
    virtual void releaseAll() = 0;
    virtual int activeSingers() const = 0;
};

} // namespace fenwip::control
