#include "sun_time.h"

#include "solar_elevation.h"

namespace corvalen {

namespace {

// The sun's elevation changes by at most a quarter of a degree a minute,
// so stepping a minute at a time cannot jump over a time of day, except one
// the sun grazes for under a minute.
constexpr std::chrono::seconds kSearchStep{60};

}  // namespace

TimeOfDay timeOfDayAtElevation(double degrees)
{
    if (degrees >= kDayFromDegrees)
        return TimeOfDay::Day;
    if (degrees < kNightBelowDegrees)
        return TimeOfDay::Night;
    return TimeOfDay::Evening;
}

TimeOfDay sunTimeOfDay(const GeoPlace& place, WallTime when)
{
    return timeOfDayAtElevation(solarElevationDegrees(place, when));
}

SunTurn nextSunTurn(const GeoPlace& place, WallTime from)
{
    SunTurn turn;
    turn.now = sunTimeOfDay(place, from);
    const WallTime last = from + kLongestSunWait;
    WallTime before = from;  // still turn.now here
    for (WallTime at = from + kSearchStep; at <= last; at += kSearchStep) {
        if (sunTimeOfDay(place, at) == turn.now) {
            before = at;
            continue;
        }
        // Halve (before, at] down to the first second of the new time of day.
        WallTime after = at;
        while (after - before > std::chrono::seconds{1}) {
            const WallTime middle = before + (after - before) / 2;
            if (sunTimeOfDay(place, middle) == turn.now)
                before = middle;
            else
                after = middle;
        }
        turn.next = after;
        turn.changes = true;
        return turn;
    }
    turn.next = last;
    return turn;
}

}  // namespace corvalen
