// Following the sun on a wall clock the test moves by hand: what is shown,
// when the alarm is set for, and what a clock set or a resume does.
#include "sun_follower.h"
#include "sun_time.h"
#include "wall_time.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace corvalen {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

constexpr GeoPlace kParis{48.8566, 2.3522};
constexpr GeoPlace kLongyearbyen{78.2232, 15.6267};

WallTime at(const char* iso) { return parseInstant(iso, "test").instant.value(); }

class FakeClock final : public WallClock {
public:
    explicit FakeClock(WallTime start) : now_(start) {}
    WallTime now() const override { return now_; }
    void set(WallTime time) { now_ = time; }

private:
    WallTime now_;
};

// Records what it is armed for; the test rings it.
class FakeAlarm final : public WallAlarm {
public:
    void setListener(std::function<void()> ring) override { ring_ = std::move(ring); }
    void ringAt(WallTime when) override
    {
        armed = when;
        ++arms;
    }
    void disarm() override { armed.reset(); }
    void ring()
    {
        armed.reset();
        if (ring_)
            ring_();
    }

    std::optional<WallTime> armed;
    int arms = 0;

private:
    std::function<void()> ring_;
};

struct Follow {
    explicit Follow(WallTime start, GeoPlace place = kParis)
        : clock(start), follower(place, clock, alarm, [this](TimeOfDay t) { shown.push_back(t); })
    {
    }
    // The clock reaches the alarm's moment and it rings, as the kernel rings it.
    void runToAlarm()
    {
        ASSERT_TRUE(alarm.armed);
        clock.set(*alarm.armed);
        alarm.ring();
    }

    FakeClock clock;
    FakeAlarm alarm;
    std::vector<TimeOfDay> shown;
    SunFollower follower;
};

TEST(SunFollowerTest, StartShowsTheSunsTimeAndSleepsUntilItChanges)
{
    Follow f(at("2026-06-21T12:00:00Z"));
    f.follower.start();
    EXPECT_EQ(f.shown, std::vector<TimeOfDay>{TimeOfDay::Day});
    ASSERT_TRUE(f.alarm.armed);
    // Paris's dusk crosses 3 degrees at 19:29:09 by the ephemeris.
    EXPECT_LE(std::chrono::abs(*f.alarm.armed - at("2026-06-21T19:29:09Z")), seconds{25});
}

TEST(SunFollowerTest, WakesOnlyAtCrossingsThroughTwoDays)
{
    Follow f(at("2026-06-21T12:00:00Z"));
    f.follower.start();
    const WallTime end = at("2026-06-23T12:00:00Z");
    int rings = 0;
    // Bounded: an alarm that rang again and again at one moment would
    // otherwise never reach the end.
    while (f.alarm.armed && *f.alarm.armed < end && rings < 100) {
        f.runToAlarm();
        ++rings;
    }
    // Dusk to evening, to night, dawn to evening, to day: twice, and each
    // ring showed a change, so no wakeup came between two crossings.
    const std::vector<TimeOfDay> day{TimeOfDay::Evening, TimeOfDay::Night, TimeOfDay::Evening,
                                     TimeOfDay::Day};
    std::vector<TimeOfDay> expected{TimeOfDay::Day};
    expected.insert(expected.end(), day.begin(), day.end());
    expected.insert(expected.end(), day.begin(), day.end());
    EXPECT_EQ(f.shown, expected);
    EXPECT_EQ(rings, 8);
    EXPECT_EQ(f.alarm.arms, 9);
}

TEST(SunFollowerTest, AClockSetBackShowsTheTimeOfTheNewMoment)
{
    Follow f(at("2026-06-21T21:00:00Z"));
    f.follower.start();
    EXPECT_EQ(f.shown.back(), TimeOfDay::Night);
    // Set back to the afternoon: the kernel cancels the timer and the alarm
    // rings before its moment.
    f.clock.set(at("2026-06-21T15:00:00Z"));
    f.alarm.ring();
    EXPECT_EQ(f.shown.back(), TimeOfDay::Day);
    ASSERT_TRUE(f.alarm.armed);
    EXPECT_LE(std::chrono::abs(*f.alarm.armed - at("2026-06-21T19:29:09Z")), seconds{25});
}

TEST(SunFollowerTest, AResumeAfterSeveralCrossingsShowsTheTimeNow)
{
    Follow f(at("2026-06-21T12:00:00Z"));
    f.follower.start();
    // Suspended at noon, resumed at 01:00 UTC the next night (past dusk and
    // night's start): the passed alarm rings once.
    f.clock.set(at("2026-06-22T01:00:00Z"));
    f.alarm.ring();
    EXPECT_EQ(f.shown, (std::vector<TimeOfDay>{TimeOfDay::Day, TimeOfDay::Night}));
    ASSERT_TRUE(f.alarm.armed);
    EXPECT_GT(*f.alarm.armed, f.clock.now());
    EXPECT_EQ(sunTimeOfDay(kParis, *f.alarm.armed), TimeOfDay::Evening);
}

TEST(SunFollowerTest, AClockSetWithinTheSameTimeOfDayShowsNothingNew)
{
    Follow f(at("2026-06-21T12:00:00Z"));
    f.follower.start();
    f.clock.set(at("2026-06-21T14:00:00Z"));
    f.alarm.ring();
    EXPECT_EQ(f.shown, std::vector<TimeOfDay>{TimeOfDay::Day});
    EXPECT_TRUE(f.alarm.armed);
}

TEST(SunFollowerTest, APolarNightIsLookedAtAgainEveryDay)
{
    Follow f(at("2026-12-10T00:00:00Z"), kLongyearbyen);
    f.follower.start();
    for (int day = 1; day <= 3; ++day) {
        ASSERT_TRUE(f.alarm.armed);
        EXPECT_EQ(*f.alarm.armed, f.clock.now() + kLongestSunWait);
        f.runToAlarm();
    }
    EXPECT_EQ(f.shown, std::vector<TimeOfDay>{TimeOfDay::Night});
}

TEST(SunFollowerTest, StoppedItDisarmsAndShowsNoMore)
{
    Follow f(at("2026-06-21T12:00:00Z"));
    f.follower.start();
    f.follower.stop();
    EXPECT_FALSE(f.follower.following());
    EXPECT_FALSE(f.alarm.armed);
    f.clock.set(at("2026-06-21T23:00:00Z"));
    f.alarm.ring();  // a ring already on its way
    EXPECT_EQ(f.shown, std::vector<TimeOfDay>{TimeOfDay::Day});
    EXPECT_FALSE(f.alarm.armed);
}

}  // namespace
}  // namespace corvalen
