#pragma once

#include "geo_place.h"
#include "scene_state.h"
#include "sun_follower.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace corvalen {

struct CommandLine;
class FrameLoop;
class RandomSource;
class RealTimeAlarm;
class WallAlarm;
class WallClock;

// How a mode's scene is changed from outside the user's hands: as the menu's
// commands change it, with the change shown on every surface.
struct SceneTarget {
    std::function<void(TimeOfDay)> showTime;  // as the Choose Time items
    std::function<void()> pickRandom;         // as Choose Random Weather/Time
};
// The target for a mode without menus: its scene, random source and loop.
SceneTarget loopTarget(SceneState& scene, RandomSource& random, FrameLoop& loop);

struct ScheduleOptions {
    std::optional<GeoPlace> sun;          // --time sun, at this place
    int shuffleMinutes = 0;               // --shuffle; 0 for none
    std::chrono::seconds clockShift{0};  // --at: the sun's clock moved from the system's
};

// What the command line asks for, its --time sun place already found.
ScheduleOptions scheduleOptionsOf(const CommandLine& line);

// What changes a running sky's scene by itself: the sun's time of day
// (followed on the wall clock) and a new random pick every so many minutes
// (one timer), under the sun keeping the sun's time of day.
class SceneSchedule final : public QObject {
    Q_OBJECT
public:
    // On the system's real-time clock, or on the clock and alarm given.
    SceneSchedule(const ScheduleOptions& options, SceneTarget target, QObject* parent = nullptr,
                  const WallClock* clock = nullptr, WallAlarm* alarm = nullptr);
    ~SceneSchedule() override;

    // Whether it changes anything at all.
    bool active() const;
    // Shows the sun's time of day now and starts the timers.
    void start();
    // A time of day chosen by hand takes over from the sun until restart.
    void stopFollowingSun();
    bool followingSun() const { return follower_ && follower_->following(); }
    // One shuffle, as its timer makes it.
    void shuffle();
    QTimer* shuffleTimer() const { return shuffleTimer_; }
    const SunFollower* follower() const { return follower_.get(); }

private:
    SceneTarget target_;
    std::unique_ptr<RealTimeAlarm> realAlarm_;
    std::unique_ptr<SunFollower> follower_;
    QTimer* shuffleTimer_ = nullptr;
};

}  // namespace corvalen
