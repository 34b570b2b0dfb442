/*
 * Changes a scene without the user's hand. scheduleOptionsOf turns the command line into options.
 * loopTarget gives modes without menus a target that changes the scene and wakes the loop.
 * SceneSchedule owns a SunFollower and a shuffle timer that both act through that target, and
 * nothing happens until start() is called.
 */
#include "scene_schedule.h"

#include "command_line.h"
#include "frame_loop.h"
#include "real_time_alarm.h"
#include "scene_state.h"

#include <QTimer>

#include <utility>

namespace corvalen {

SceneTarget loopTarget(SceneState& scene, RandomSource& random, FrameLoop& loop)
{
    // The lambdas hold references, so the scene, random source and loop must outlive the target.
    // Each change wakes the loop so that it is drawn.
    return {[&scene, &loop](TimeOfDay time) {
                scene.setTimeOfDay(time);
                loop.wake();
            },
            [&scene, &random, &loop] {
                PickRandomScene(scene, random);
                loop.wake();
            }};
}

ScheduleOptions scheduleOptionsOf(const CommandLine& line)
{
    ScheduleOptions options;
    // Without --time sun, any location is ignored.
    if (line.followSun)
        options.sun = line.location;
    options.shuffleMinutes = line.shuffleMinutes;
    // The shift is --at minus now, in whole seconds: an --at one hour ahead gives 3600 s, which
    // RealTimeAlarm adds to every reading.
    if (line.at)
        options.clockShift =
            *line.at - std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    return options;
}

SceneSchedule::SceneSchedule(const ScheduleOptions& options, SceneTarget target, QObject* parent,
                             const WallClock* clock, WallAlarm* alarm)
    : QObject(parent), target_(std::move(target))
{
    if (options.sun) {
        // A given clock and alarm are used only as a pair; otherwise one RealTimeAlarm, shifted by
        // --at, serves as both.
        if (!clock || !alarm) {
            realAlarm_ = std::make_unique<RealTimeAlarm>(options.clockShift);
            clock = realAlarm_.get();
            alarm = realAlarm_.get();
        }
        follower_ = std::make_unique<SunFollower>(*options.sun, *clock, *alarm, target_.showTime);
    }
    // Zero or negative minutes make no timer, so shuffleTimer() stays null.
    if (options.shuffleMinutes > 0) {
        shuffleTimer_ = new QTimer(this);
        // Minutes apart: a second late costs nothing and lets the system
        // gather wakeups.
        shuffleTimer_->setTimerType(Qt::VeryCoarseTimer);
        shuffleTimer_->setInterval(std::chrono::minutes(options.shuffleMinutes));
        connect(shuffleTimer_, &QTimer::timeout, this, &SceneSchedule::shuffle);
    }
}

SceneSchedule::~SceneSchedule()
{
    // The follower disarms the alarm it was given before the alarm goes.
    follower_.reset();
}

bool SceneSchedule::active() const { return follower_ || shuffleTimer_; }

void SceneSchedule::start()
{
    if (follower_)
        follower_->start();
    if (shuffleTimer_)
        shuffleTimer_->start();
}

void SceneSchedule::stopFollowingSun()
{
    if (follower_)
        follower_->stop();
}

void SceneSchedule::shuffle()
{
    target_.pickRandom();
    // A random pick changes the time of day too, so while the sun is followed its time is put back
    // right after.
    if (followingSun())
        target_.showTime(follower_->timeOfDay());
}

}  // namespace corvalen
