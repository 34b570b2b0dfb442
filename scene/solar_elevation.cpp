#include "solar_elevation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvalen {

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kUnixEpochJulianDay = 2440587.5;  // 1970-01-01 00:00 UTC
constexpr double kJ2000JulianDay = 2451545.0;      // 2000-01-01 12:00
constexpr double kDaysPerCentury = 36525.0;

double sinDeg(double degrees) { return std::sin(degrees * kRadiansPerDegree); }
double cosDeg(double degrees) { return std::cos(degrees * kRadiansPerDegree); }
double degrees(double radians) { return radians / kRadiansPerDegree; }

}  // namespace

double solarElevationDegrees(const GeoPlace& place, WallTime when)
{
    const auto sinceEpoch = static_cast<double>(when.time_since_epoch().count());
    const double julianDay = sinceEpoch / kSecondsPerDay + kUnixEpochJulianDay;
    // Julian centuries since J2000.0.
    const double t = (julianDay - kJ2000JulianDay) / kDaysPerCentury;

    // The sun's mean longitude and mean anomaly, and the orbit's eccentricity.
    const double meanLongitude =
        std::fmod(280.46646 + t * (36000.76983 + t * 0.0003032), 360.0);
    const double meanAnomaly = 357.52911 + t * (35999.05029 - 0.0001537 * t);
    const double eccentricity = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);

    // The equation of the centre gives the true longitude; nutation and
    // aberration the apparent one.
    const double centre = sinDeg(meanAnomaly) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
                          sinDeg(2 * meanAnomaly) * (0.019993 - 0.000101 * t) +
                          sinDeg(3 * meanAnomaly) * 0.000289;
    const double node = 125.04 - 1934.136 * t;  // the Moon's ascending node
    const double apparentLongitude = meanLongitude + centre - 0.00569 - 0.00478 * sinDeg(node);

    // The obliquity of the ecliptic, corrected for nutation.
    const double meanObliquity =
        23.0 + (26.0 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60.0) / 60.0;
    const double obliquity = meanObliquity + 0.00256 * cosDeg(node);

    const double declination =
        degrees(std::asin(sinDeg(obliquity) * sinDeg(apparentLongitude)));

    // The equation of time, in minutes: how far the true sun runs ahead of
    // the mean sun.
    const double y = std::pow(std::tan(obliquity / 2 * kRadiansPerDegree), 2);
    const double equationOfTime =
        4.0 * degrees(y * sinDeg(2 * meanLongitude) - 2 * eccentricity * sinDeg(meanAnomaly) +
                      4 * eccentricity * y * sinDeg(meanAnomaly) * cosDeg(2 * meanLongitude) -
                      0.5 * y * y * sinDeg(4 * meanLongitude) -
                      1.25 * eccentricity * eccentricity * sinDeg(2 * meanAnomaly));

    // The true solar time at the place, in minutes after its midnight, and
    // the sun's hour angle (0 at the place's noon).
    const double minutesOfDay = std::fmod(sinceEpoch, kSecondsPerDay) / 60.0;
    const double trueSolarMinutes = minutesOfDay + equationOfTime + 4.0 * place.longitude;
    const double hourAngle = trueSolarMinutes / 4.0 - 180.0;

    const double cosZenith = sinDeg(place.latitude) * sinDeg(declination) +
                             cosDeg(place.latitude) * cosDeg(declination) * cosDeg(hourAngle);
    return 90.0 - degrees(std::acos(std::clamp(cosZenith, -1.0, 1.0)));
}

}  // namespace corvalen
