#pragma once

#include "frame_timer.h"

#include <QTimer>

namespace corvalen {

// The painter's interval requests, applied to a QTimer. A request for the
// interval it already has is ignored: setInterval restarts a running timer,
// which would push every frame later and drift the frame rate.
class QtFrameTimer final : public FrameTimer {
public:
    explicit QtFrameTimer(QTimer& timer) : timer_(timer) {}

    void setInterval(int milliseconds) override
    {
        if (timer_.interval() != milliseconds)
            timer_.setInterval(milliseconds);
    }

private:
    QTimer& timer_;
};

}  // namespace corvalen
