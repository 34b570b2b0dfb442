#pragma once

#include <cmath>
#include <limits>
#include <optional>

namespace corvalen {

// A double as a float, or nothing when float cannot hold it: converting a
// value beyond float's range (a 40-digit width, 1e300) is undefined behaviour,
// so it is refused while still a double. NaN passes as NaN.
inline std::optional<float> narrowToFloat(double value)
{
    if (std::fabs(value) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(value);
}

}  // namespace corvalen
