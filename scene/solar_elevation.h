#pragma once

#include "geo_place.h"
#include "wall_time.h"

namespace corvalen {

// The geometric elevation of the sun's centre above the horizon, in
// degrees, at a place and a moment: no refraction, so it can be checked
// against any ephemeris. The solar equations of NOAA's calculator (from
// Meeus, Astronomical Algorithms), good to about 0.01 degrees from 1900 to 2100.
double solarElevationDegrees(const GeoPlace& place, WallTime when);

}  // namespace corvalen
