#pragma once

#include "wall_clock.h"

#include <QObject>

#include <chrono>
#include <functional>

class QSocketNotifier;

namespace corvalen {

// The wall clock and an alarm on it, on the system's real-time clock: a
// timerfd set for an absolute moment, which the kernel also wakes when the
// clock is set (by hand, or NTP stepping it) and, its moment passed, when
// the machine resumes from suspend; a monotonic timer would sleep through
// both. Read by the event loop: nothing runs until it rings.
class RealTimeAlarm final : public QObject, public WallClock, public WallAlarm {
    Q_OBJECT
public:
    // `shift` moves this clock from the system's (to start the sun's day at
    // another moment); the alarm still rings on the system's clock.
    explicit RealTimeAlarm(std::chrono::seconds shift = {}, QObject* parent = nullptr);
    ~RealTimeAlarm() override;
    RealTimeAlarm(const RealTimeAlarm&) = delete;
    RealTimeAlarm& operator=(const RealTimeAlarm&) = delete;

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    WallTime now() const override;
    void setListener(std::function<void()> ring) override { ring_ = std::move(ring); }
    void ringAt(WallTime when) override;
    void disarm() override;

private:
    void read();

    std::chrono::seconds shift_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::function<void()> ring_;
};

// What a read of the alarm's timerfd means: the moment came, the clock
// was set (the kernel's ECANCELED), or nothing (a spurious wakeup).
enum class AlarmRead { Rang, ClockSet, Nothing };
AlarmRead alarmReadOf(long bytesRead, int error);

}  // namespace corvalen
