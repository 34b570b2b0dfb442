#pragma once

#include "frame_recording.h"

#include <ostream>

namespace corvalen {

// Lets GoogleTest show a mismatching call in words.
inline void PrintTo(const DrawCall& c, std::ostream* os)
{
    static constexpr const char* kNames[] = {"Interval",  "Cls",    "BackColor", "FillStyle",
                                             "FillColor", "Circle", "Line"};
    *os << kNames[static_cast<int>(c.op)] << "(color=" << c.color << " value=" << c.value << " "
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << ")";
}

}  // namespace corvalen
