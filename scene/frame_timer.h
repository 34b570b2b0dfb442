#pragma once

namespace corvalen {

// The frame timer as the painter sees it: it may only ask for a new interval.
class FrameTimer {
public:
    virtual ~FrameTimer() = default;
    virtual void setInterval(int milliseconds) = 0;
};

}  // namespace corvalen
