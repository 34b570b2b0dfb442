/*
 * Checks the characters itself, then lets from_chars give the value.
 */
#include "plain_decimal.h"

#include <charconv>
#include <cmath>

namespace corvalen {

std::optional<double> parseUnsignedDecimal(std::string_view text)
{
    // A point at either end fails, so ".5" and "5." are both rejected.
    if (text.empty() || text.front() == '.' || text.back() == '.')
        return std::nullopt;
    int points = 0;
    for (char c : text) {
        if (c == '.')
            ++points;
        else if (c < '0' || c > '9')
            return std::nullopt;
    }
    if (points > 1)
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The value is rejected unless the whole text was read and the result is finite.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace corvalen
