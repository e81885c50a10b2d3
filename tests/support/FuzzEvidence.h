#pragma once

// Evidence of the input a fuzz test was reading when it failed. A sanitizer
// report ends the process before any assertion can say which input it was:
// while a FuzzInput lives, such a report is followed by the input, escaped,
// on the standard error stream.

#include <gtest/gtest.h>

#include <string>

namespace fenwip::testing {

// The bytes as text: printable ASCII kept, everything else (and '\') as \xNN.
std::string printableBytes(const std::string& bytes);

class FuzzInput
{
public:
    FuzzInput(int caseIndex, const std::string& bytes) noexcept;
    ~FuzzInput();
    FuzzInput(const FuzzInput&) = delete;
    FuzzInput& operator=(const FuzzInput&) = delete;
};

// Gives read(i, input) `cases` inputs made by nextInput(), each under a FuzzInput; at the
// first fatal failure stops and names the case and its input. Callers return
// when HasFatalFailure() is then true.
template <typename NextInput, typename Read>
void readFuzzCases(int cases, NextInput nextInput, Read read)
{
    for (int i = 0; i < cases; ++i)
    {
        const std::string input = nextInput();
        const FuzzInput evidence(i, input);
        read(i, input);
        if (::testing::Test::HasFatalFailure())
            FAIL() << "case " << i << ": " << printableBytes(input);
    }
}

} // namespace fenwip::testing
