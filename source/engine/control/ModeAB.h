#pragma once

#include "control/PhraseOrder.h"
#include "control/PlayingMode.h"
#include "dsp/Rng.h"

#include <cstdint>

namespace fenwip::control {

// The flock: each held key starts a singer that sings bank syllables in the
// order and timing of the recorded phrases (or shuffled), transposed toward
// the key and varied a little. A released singer that sang long enough earns
// one final call, an alarm syllable a typical alarm gap later. Fixed arrays,
// no allocation: audio thread apart from prepare and setBank.
class ModeAB final : public PlayingMode
{
public:
    static constexpr int kMaxSingers = 16;

    struct Singer
    {
        bool active = false;
        bool held = false;             // released under the sustain pedal
        std::int32_t note = -1;
        std::uint32_t startSerial = 0; // age, for stealing
        std::int64_t startTime = 0;
        double pitchCents = 0.0;       // target w
        float level = 0.3f;
        float pan = 0.0f;
        dsp::Rng rng;
        std::uint64_t seed = 0;        // root of its syllable hashes
        std::uint32_t syllableCounter = 0;
        double drift = 0.0;            // seconds of lengthening by stretch
        PhraseOrder order;
        bool scheduled = false;
        std::int32_t current = 0;      // syllable it sings next
        double phraseTime = 0.0;       // onset of current on its own time line, before drift
        std::int64_t nextDue = 0;
        std::int64_t lastEnd = 0;
    };

    struct FinalCall
    {
        bool active = false;
        std::int64_t due = 0;
        std::int32_t syllable = 0;
        std::int32_t note = -1;
        float level = 0.3f;
        float pan = 0.0f;
        double pitchCents = 0.0;
        std::uint64_t seed = 0;
    };

    void prepare(double sampleRate) override;
    void reset(std::uint64_t seed) override;
    void setBank(const SyllableBank* bank) override;
    int process(const PlayEvent* events, int nEvents, int nSamples, const PlayContext& context,
                SyllableRequest* out, int maxOut) override;
    void releaseAll() override;
    int activeSingers() const override;

    const Singer& singer(int index) const { return singers[index]; }
    const FinalCall& finalCall(int index) const { return finals[index]; }
    std::int64_t clockSamples() const noexcept { return clock; }
    bool sustainDown() const noexcept { return sustain; }

private:
    struct Output
    {
        SyllableRequest* requests;
        int capacity;
        int count;
        std::int64_t blockStart;
    };

    void handleEvent(const PlayEvent& event, std::int64_t time, const PlayContext& context, Output& out);
    void noteOn(int note, float velocity, std::int64_t time, const PlayContext& context, Output& out);
    void noteOff(int note, std::int64_t time, const PlayContext& context);
    void sustainChange(float value, std::int64_t time, const PlayContext& context);
    void startSinger(Singer& s, int note, float velocity, std::int64_t time, const PlayContext& context);
    std::int32_t chooseFirstSyllable(Singer& s);
    void emit(Singer& s, std::int64_t time, bool first, const PlayContext& context, Output& out);
    void scheduleNext(Singer& s, const PlayContext& context);
    void scheduleFinal(Singer& s, std::int64_t time, const PlayContext& context);
    void fireFinal(FinalCall& f, const PlayContext& context, Output& out);
    void writeRequest(Output& out, std::int32_t syllable, std::int64_t time, double anchoring, double target,
                      float level, float pan, double stretch, double rate, const PlayContext& context) const;
    double anchoringAmount(const PlayContext& context) const noexcept;

    Singer singers[kMaxSingers];
    FinalCall finals[kMaxSingers];
    const SyllableBank* bank = nullptr;
    dsp::Rng rng;
    double sampleRate = 48000.0;
    double controller = 0.0;
    std::int64_t clock = 0;
    std::uint32_t nextSingerSerial = 1;
    std::int32_t phraseCursor = 0;
    bool sustain = false;
};

} // namespace fenwip::control
