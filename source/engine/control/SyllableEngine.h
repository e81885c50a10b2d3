#pragma once

#include "control/ModeAB.h"
#include "control/PlayEvent.h"
#include "control/SyllablePlayer.h"
#include "control/SyllableRequest.h"
#include "control/WhistleSettings.h"
#include "dsp/Room.h"

#include <cstdint>
#include <vector>

namespace fenwip::control {

struct SyllableBank;

// Renders the whistle: cuts a span into sub-blocks of at most 256 samples,
// asks the playing mode for syllable requests in each, starts them on 32
// syllable players, renders the players (plain or shaped by the anatomy),
// reports the loudest one per sub-block and finally runs the room over the
// span. prepare allocates; everything else runs on the audio thread without
// allocating.
class SyllableEngine
{
public:
    static constexpr int kPlayers = 32;
    static constexpr int kSubBlock = 256;
    static constexpr int kMaxEvents = 128;   // events handed to the mode at once
    static constexpr int kMaxRequests = 64;  // requests the mode may write per call
    static constexpr int kStealThreshold = 28;

    // Per-sub-block report: (user, frequency in Hz, amplitude, samples).
    using Callback = void (*)(void* user, float frequencyHz, float amplitude, int samples);

    SyllableEngine();
    SyllableEngine(const SyllableEngine&) = delete;
    SyllableEngine& operator=(const SyllableEngine&) = delete;

    // Message thread, while no block is processed: rate (not positive counts
    // as 48000), scratch, mode, players and room; the bank may be null or
    // empty (silent engine). Ends with reset(seed).
    void prepare(double sampleRate, const SyllableBank* bank, Callback callback, void* callbackUser,
                 std::uint64_t seed);

    // The mode reseeded, every player inactive, the room cleared.
    void reset(std::uint64_t seed);

    // Clears outL/outR over nSamples and renders into them. Events sorted by
    // sampleOffset, relative to outL[0]; none is lost (offsets beyond the
    // span count as its last sample).
    void process(const PlayEvent* events, int nEvents, int nSamples, const WhistleSettings& settings,
                 float* outL, float* outR);

    PlayingMode& playingMode() { return *mode_; }
    const PlayingMode& playingMode() const { return *mode_; }
    const ModeAB& modeAB() const { return modeAB_; }
    const SyllablePlayer& player(int index) const { return players[index]; }
    const dsp::Room& room() const { return room_; }
    double sampleRate() const { return rate; }
    double pitchFactor() const;

    bool anyPlayerActive() const;
    bool roomTailAlive() const { return room_.tailAlive(); }
    // A player sounds, a singer is active or the room still rings.
    bool needsRingOut() const;

private:
    void runMode(const PlayEvent* events, int nEvents, int& consumed, int subStart, int n, bool lastSubBlock,
                 const WhistleSettings& settings);
    void releaseAllPlayers();
    void startRequest(const SyllableRequest& request, int offsetShift, const WhistleSettings& settings);
    int choosePlayer();
    void buildRenderOrder();
    void updatePitchFactor(int n, const WhistleSettings& settings);
    void report(int n);

    ModeAB modeAB_;
    PlayingMode* mode_ = nullptr; // points at modeAB_
    const SyllableBank* bank_ = nullptr;
    SyllablePlayer players[kPlayers];
    int renderOrder[kPlayers] = {};
    int renderCount = 0;
    PlayEvent events_[kMaxEvents];
    SyllableRequest requests_[kMaxRequests];
    std::vector<double> contourLogFreq; // kPlayers slots of kMaxContourPoints
    std::vector<float> contourAmp;
    dsp::Room room_;
    double rate = 48000.0;
    double logPitchFactor = 0.0;
    Callback callback_ = nullptr;
    void* callbackUser_ = nullptr;
    std::int32_t nextSerial = 1;
    std::int32_t releaseFadeSamples = 240;
};

} // namespace fenwip::control
