#pragma once

#include "frame_timer.h"

#include <QTimer>

namespace corvalen {

// The painter's interval requests for a QTimer. A frame may ask twice (10
// ms, then 25 while cloudy); only the last request counts, and it is applied
// after the frame and only when it changes the interval, because
// setInterval restarts a running timer: restarting it on every tick would
// push each frame later and drift the frame rate.
class QtFrameTimer final : public FrameTimer {
public:
    explicit QtFrameTimer(QTimer& timer) : timer_(timer) {}

    void setInterval(int milliseconds) override { requested_ = milliseconds; }

    // Called once the frame is painted.
    void apply()
    {
        if (requested_ > 0 && timer_.interval() != requested_)
            timer_.setInterval(requested_);
        requested_ = 0;
    }

private:
    QTimer& timer_;
    int requested_ = 0;
};

}  // namespace corvalen
