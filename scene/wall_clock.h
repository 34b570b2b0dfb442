#pragma once

#include "wall_time.h"

#include <functional>

namespace corvalen {

// The wall clock as the sun's follower sees it: what time it is, and an
// alarm for a moment on that clock. The program's is a timer on the
// system's real-time clock; tests use a clock they move by hand.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual WallTime now() const = 0;
};

class WallAlarm {
public:
    virtual ~WallAlarm() = default;
    // Who is called when the alarm rings; set once, before it is armed.
    virtual void setListener(std::function<void()> ring) = 0;
    // Rings once the clock reaches `when`, replacing any moment armed
    // before; rings sooner when the clock is set or the machine resumes,
    // so the listener looks at the clock again either way.
    virtual void ringAt(WallTime when) = 0;
    virtual void disarm() = 0;
};

}  // namespace corvalen
