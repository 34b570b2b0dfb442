#include "sun_follower.h"

#include "sun_time.h"

#include <utility>

namespace corvalen {

SunFollower::SunFollower(const GeoPlace& place, const WallClock& clock, WallAlarm& alarm,
                         Show show)
    : place_(place), clock_(clock), alarm_(alarm), show_(std::move(show))
{
    alarm_.setListener([this] { look(); });
}

SunFollower::~SunFollower()
{
    alarm_.disarm();
    alarm_.setListener({});
}

void SunFollower::start()
{
    following_ = true;
    const SunTurn turn = nextSunTurn(place_, clock_.now());
    shown_ = turn.now;
    show_(shown_);
    next_ = turn.next;
    alarm_.ringAt(next_);
}

void SunFollower::stop()
{
    following_ = false;
    alarm_.disarm();
}

void SunFollower::look()
{
    if (!following_)
        return;
    // The alarm may ring early (the clock set back) or late (a resume): what
    // counts is the time it is now.
    const SunTurn turn = nextSunTurn(place_, clock_.now());
    if (turn.now != shown_) {
        shown_ = turn.now;
        show_(shown_);
    }
    next_ = turn.next;
    alarm_.ringAt(next_);
}

}  // namespace corvalen
