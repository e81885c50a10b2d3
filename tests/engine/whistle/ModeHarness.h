/*
 * Helpers that drive a ModeAB with events given at absolute sample times and collect its syllable
 * requests at absolute times. noteOn, noteOff and controlEvent wrap a PlayEvent with its time.
 * runMode sorts these events, cuts the run into blocks, rewrites each event's sampleOffset
 * relative to its block, and shifts each request's offset back by the block start. exactContext
 * gives a PlayContext with natural variation off, so the bank's timing and pitch come through
 * unchanged.
 */
#pragma once

#include "control/ModeAB.h"
#include "control/PlayContext.h"
#include "control/PlayEvent.h"
#include "control/SyllableRequest.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fenwip::testing {

// An event at an absolute sample time.
struct TimedEvent
{
    std::int64_t time;
    control::PlayEvent event;
};

inline TimedEvent noteOn(std::int64_t time, int note, float velocity = 1.0f)
{
    // The sample offset is left at 0 here; runMode fills it in from the time.
    return {time, {control::PlayEvent::NoteOn, 0, note, velocity}};
}
inline TimedEvent noteOff(std::int64_t time, int note)
{
    return {time, {control::PlayEvent::NoteOff, 0, note, 0.0f}};
}
inline TimedEvent controlEvent(std::int64_t time, std::uint8_t type, float value = 0.0f)
{
    // Control events carry note 60; only the type and value differ between them.
    return {time, {type, 0, 60, value}};
}

// A request with the absolute sample time it starts at.
struct TimedRequest
{
    std::int64_t time;
    control::SyllableRequest request;
};

// Drives a mode block by block from absolute-time events and collects every
// request with its absolute start.
inline std::vector<TimedRequest> runMode(control::ModeAB& mode, const control::PlayContext& context,
                                         std::vector<TimedEvent> events, std::int64_t totalSamples,
                                         int blockSize = 256, int maxOut = 64)
{
    // A stable sort keeps events that share a sample in the order given, so a sustain press listed
    // before a note-on at time 0 reaches the mode first.
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
    std::vector<TimedRequest> out;
    // At least one element is kept, so data() points at storage even when maxOut is zero or
    // negative.
    std::vector<control::SyllableRequest> buffer(static_cast<std::size_t>(std::max(maxOut, 1)));
    std::size_t next = 0;
    for (std::int64_t start = 0; start < totalSamples; start += blockSize)
    {
        // The last block may be short: with 600 samples and blocks of 256, the blocks are 256, 256
        // and 88.
        const int n = static_cast<int>(std::min<std::int64_t>(blockSize, totalSamples - start));
        std::vector<control::PlayEvent> block;
        // Every event due before the end of this block goes into it, with its offset measured from
        // the block start.
        while (next < events.size() && events[next].time < start + n)
        {
            control::PlayEvent e = events[next].event;
            e.sampleOffset = static_cast<std::int32_t>(events[next].time - start);
            block.push_back(e);
            ++next;
        }
        // The mode writes at most maxOut requests into the buffer and returns how many it made.
        const int made = mode.process(block.data(), static_cast<int>(block.size()), n, context, buffer.data(), maxOut);
        // Request offsets are relative to the block, so adding the block start gives the absolute
        // sample.
        for (int k = 0; k < made; ++k)
            out.push_back({start + buffer[static_cast<std::size_t>(k)].sampleOffset, buffer[static_cast<std::size_t>(k)]});
    }
    return out;
}

inline control::PlayContext exactContext()
{
    control::PlayContext c;
    c.naturalVariation = 0.0; // bank timing and pitch exactly
    return c;
}

} // namespace fenwip::testing
