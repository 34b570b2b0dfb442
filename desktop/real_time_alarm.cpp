#include "real_time_alarm.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace corvalen {

AlarmRead alarmReadOf(long bytesRead, int error)
{
    if (bytesRead == static_cast<long>(sizeof(std::uint64_t)))
        return AlarmRead::Rang;
    if (bytesRead < 0 && error == ECANCELED)
        return AlarmRead::ClockSet;
    return AlarmRead::Nothing;
}

RealTimeAlarm::RealTimeAlarm(std::chrono::seconds shift, QObject* parent)
    : QObject(parent), shift_(shift)
{
    fd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0)
        return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &RealTimeAlarm::read);
}

RealTimeAlarm::~RealTimeAlarm()
{
    delete notifier_;
    if (fd_ >= 0)
        close(fd_);
}

WallTime RealTimeAlarm::now() const
{
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) + shift_;
}

void RealTimeAlarm::ringAt(WallTime when)
{
    if (fd_ < 0)
        return;
    itimerspec moment{};
    moment.it_value.tv_sec = static_cast<time_t>((when - shift_).time_since_epoch().count());
    // A moment at or before the epoch would disarm the timer: ring at once.
    if (moment.it_value.tv_sec <= 0) {
        moment.it_value.tv_sec = 0;
        moment.it_value.tv_nsec = 1;
    }
    timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &moment, nullptr);
}

void RealTimeAlarm::disarm()
{
    if (fd_ < 0)
        return;
    const itimerspec off{};
    timerfd_settime(fd_, 0, &off, nullptr);
}

void RealTimeAlarm::read()
{
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(fd_, &expirations, sizeof expirations);
    // A set clock cancels the timer: the listener looks at the clock again
    // and arms it anew, as when it rings.
    if (alarmReadOf(static_cast<long>(got), errno) != AlarmRead::Nothing && ring_)
        ring_();
}

}  // namespace corvalen
