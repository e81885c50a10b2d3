/*
 * A FuzzInput publishes the case index and a pointer to the caller's bytes in file-level state for
 * as long as it lives. The first one constructed registers printCurrentInput as the sanitizer
 * death callback when a runtime provides it. A report that kills the process is then followed by
 * the escaped input.
 */
#include "FuzzEvidence.h"

#include <cstdio>

// Exported by every sanitizer runtime; absent (null) in a plain build.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace fenwip::testing {

namespace {
int currentCase = -1;
const std::string* currentBytes = nullptr;

void printCurrentInput()
{
    if (currentBytes == nullptr)
        return;
    const std::string text = printableBytes(*currentBytes);
    std::fprintf(stderr, "\nThe fuzz input being read, case %d (%zu bytes):\n%s\n", currentCase, currentBytes->size(),
                 text.c_str());
}

bool registerOnce()
{
    // The weak declaration leaves this address null without a sanitizer runtime, and calling
    // through it then would crash.
    if (&__sanitizer_set_death_callback != nullptr)
        __sanitizer_set_death_callback(&printCurrentInput);
    return true;
}
} // namespace

std::string printableBytes(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes)
    {
        const auto u = static_cast<unsigned char>(c);
        // The backslash is escaped too, so every \x in the output starts an escape; a newline
        // becomes \x0a.
        if (u >= 0x20 && u < 0x7f && u != '\\')
        {
            text += c;
            continue;
        }
        static const char digits[] = "0123456789abcdef";
        text += "\\x";
        text += digits[u >> 4];
        text += digits[u & 15];
    }
    return text;
}

FuzzInput::FuzzInput(int caseIndex, const std::string& bytes) noexcept
{
    static const bool registered = registerOnce();
    (void) registered;
    currentCase = caseIndex;
    currentBytes = &bytes;
}

FuzzInput::~FuzzInput()
{
    currentBytes = nullptr;
    currentCase = -1;
}

} // namespace fenwip::testing
