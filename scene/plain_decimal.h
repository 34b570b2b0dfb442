#pragma once

#include <optional>
#include <string_view>

namespace corvalen {

// A plain decimal number with no sign: digits with at most one point, which
// has digits on both sides; no exponent, no spaces, nothing after it, finite.
// As the command lines take a size or a place's degrees.
std::optional<double> parseUnsignedDecimal(std::string_view text);

}  // namespace corvalen
