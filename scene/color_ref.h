#pragma once

#include <cstdint>

namespace corvalen {

// A colour as 0x00BBGGRR: red in the low byte, blue in the third.
using ColorRef = std::uint32_t;

constexpr ColorRef rgb(int red, int green, int blue)
{
    return static_cast<ColorRef>(red) + 256u * static_cast<ColorRef>(green) +
           65536u * static_cast<ColorRef>(blue);
}

constexpr int redOf(ColorRef c) { return static_cast<int>(c & 0xFFu); }
constexpr int greenOf(ColorRef c) { return static_cast<int>((c >> 8) & 0xFFu); }
constexpr int blueOf(ColorRef c) { return static_cast<int>((c >> 16) & 0xFFu); }

}  // namespace corvalen
