// Kept apart from the framework's headers: Xlib's macros collide with its names.
#include "XErrorTolerance.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>

namespace
{
std::atomic<int> errors { 0 };

int countAndCarryOn(Display*, XErrorEvent*)
{
    ++errors;
    return 0;
}
} // namespace

namespace orvane::test
{
void tolerateXErrors()
{
    if (std::getenv("DISPLAY") != nullptr)
        XSetErrorHandler(countAndCarryOn);
}

int toleratedXErrors()
{
    return errors.load();
}
} // namespace orvane::test
