#pragma once

#include "control/SyllableBank.h"

#include <string>
#include <vector>

namespace fenwip::testing {

// One syllable of a hand-made bank: flat pitch, flat amplitude.
struct TestSyllable
{
    int tMs = 0;
    int length = 50;
    double hz = 4000.0;
    std::string label = "A";
    double anchor = 10000.0; // every rule's anchor
    bool noteable = true;
    bool hop = false;
    float amplitude = 0.5f;
};

using TestPhrase = std::vector<TestSyllable>;

inline control::SyllableBank makeBank(const std::vector<TestPhrase>& phrases, double centre = 10000.0)
{
    control::SyllableBankBuilder builder;
    for (const auto& phrase : phrases)
    {
        builder.beginPhrase();
        for (const auto& s : phrase)
        {
            const std::vector<double> f(static_cast<std::size_t>(s.length), s.hz);
            const std::vector<float> a(static_cast<std::size_t>(s.length), s.amplitude);
            builder.addSyllable(s.tMs, f, a, {s.anchor, s.anchor, s.anchor, s.anchor}, s.label, s.noteable, s.hop);
        }
    }
    builder.setCentres({centre, centre, centre, centre});
    return builder.finish();
}

// Phrases of `count` syllables each, 50 ms long, 100 ms apart, each phrase's
// syllables labelled "p<phrase>s<index>"; optionally one alarm syllable
// closing each phrase 70 ms after the previous one ends.
inline control::SyllableBank makeRegularBank(int phrases, int count, bool withAlarms)
{
    std::vector<TestPhrase> all;
    for (int p = 0; p < phrases; ++p)
    {
        TestPhrase phrase;
        for (int i = 0; i < count; ++i)
        {
            TestSyllable s;
            s.tMs = 100 * i;
            s.label = "p" + std::to_string(p) + "s" + std::to_string(i);
            s.hz = 3000.0 + 100.0 * i;
            phrase.push_back(s);
        }
        if (withAlarms)
        {
            TestSyllable alarm;
            alarm.tMs = 100 * (count - 1) + 50 + 70;
            alarm.length = 80;
            alarm.label = "alarm";
            phrase.push_back(alarm);
        }
        all.push_back(phrase);
    }
    return makeBank(all);
}

} // namespace fenwip::testing
