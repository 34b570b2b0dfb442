#pragma once

#include "geo_place.h"
#include "scene_state.h"
#include "wall_clock.h"

#include <functional>

namespace corvalen {

// Keeps a scene's time of day on the sun's: tells it the sun's time of day
// now, then sleeps on the alarm until the sun next changes it, and each time
// the alarm rings (the moment came, the clock was set, the machine resumed)
// looks at the clock again. Nothing runs between two changes.
class SunFollower {
public:
    using Show = std::function<void(TimeOfDay)>;

    SunFollower(const GeoPlace& place, const WallClock& clock, WallAlarm& alarm, Show show);
    ~SunFollower();
    SunFollower(const SunFollower&) = delete;
    SunFollower& operator=(const SunFollower&) = delete;

    // Shows the sun's time of day now and arms the alarm.
    void start();
    // The user chose a time of day: the sun is followed no more.
    void stop();
    bool following() const { return following_; }
    // The time of day last shown.
    TimeOfDay timeOfDay() const { return shown_; }
    // When the alarm is set for.
    WallTime nextLook() const { return next_; }

private:
    void look();

    GeoPlace place_;
    const WallClock& clock_;
    WallAlarm& alarm_;
    Show show_;
    bool following_ = false;
    TimeOfDay shown_ = TimeOfDay::Day;
    WallTime next_;
};

}  // namespace corvalen
