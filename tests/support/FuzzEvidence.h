#pragma once

// Evidence of the input a fuzz test was reading when it failed. A sanitizer
// report ends the process before any assertion can say which input it was:
// while a FuzzInput lives, such a report is followed by the input, escaped,
// on the standard error stream.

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

} // namespace fenwip::testing
