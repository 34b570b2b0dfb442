#pragma once

#include "geo_place.h"
#include "scene_state.h"
#include "wall_time.h"

#include <chrono>

namespace corvalen {

// The sun's elevations that part day, dusk (and dawn) and night, the ones
// desktop colour-temperature tools use: day while the sun's centre is at
// least 3 degrees up, night while it is more than 6 degrees down.
inline constexpr double kDayFromDegrees = 3.0;
inline constexpr double kNightBelowDegrees = -6.0;

// Day, Evening or Night for the sun at that elevation.
TimeOfDay timeOfDayAtElevation(double degrees);
// The same for the sun at a place and a moment.
TimeOfDay sunTimeOfDay(const GeoPlace& place, WallTime when);

// The longest the sun is left alone: with no change within it (a polar day
// or night), it is looked at again then.
inline constexpr std::chrono::hours kLongestSunWait{24};

// The sun's time of day at `from`, and the first second after it at which
// that time of day changes, or `from` + kLongestSunWait when none does by then.
struct SunTurn {
    TimeOfDay now = TimeOfDay::Day;
    WallTime next;
    bool changes = false;  // next is a change rather than a look again
};
SunTurn nextSunTurn(const GeoPlace& place, WallTime from);

}  // namespace corvalen
