#pragma once

#include <cmath>
#include <cstddef>

namespace fenwip::model
{
// The record with every listed field that is not finite taken from the
// fallback instead, so one NaN from a host or a modulator never enters a
// voice's state.
template <typename Record, typename Value, std::size_t N>
Record withFiniteFields(Record candidate, const Record& fallback, Value Record::*const (&fields)[N]) noexcept
{
    for (auto field : fields)
        if (!std::isfinite(candidate.*field))
            candidate.*field = fallback.*field;
    return candidate;
}
} // namespace fenwip::model
