#pragma once

namespace orvane::test
{
// Lets the tests open real windows on a display without a window manager:
// the framework asks for window-manager atoms that do not exist there, and
// Xlib's default handler ends the process at the first such error. Hosts
// install a tolerant handler the same way. Does nothing without a display.
void tolerateXErrors();

// How many X errors were tolerated so far.
int toleratedXErrors();
} // namespace orvane::test
