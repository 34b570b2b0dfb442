// The sun and the shuffle changing a running sky (on Qt's offscreen
// platform, with a wall clock the test moves by hand), and the alarm on the
// system's real-time clock.
#include "foreign_window_sky.h"
#include "real_time_alarm.h"
#include "scene_schedule.h"
#include "scripted_random_source.h"
#include "sky_view.h"
#include "sun_time.h"

#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <optional>

using namespace corvalen;

Q_DECLARE_METATYPE(TimeOfDay)

namespace {

constexpr GeoPlace kParis{48.8566, 2.3522};
// Paris, 21 June 2026: day until 19:29:09 UTC, evening until 20:40:32 (the
// ephemeris's crossings; see the scene's tests).
const WallTime kAfternoon = parseInstant("2026-06-21T15:00:00Z", "").instant.value();
const WallTime kNight = parseInstant("2026-06-21T23:00:00Z", "").instant.value();

constexpr QRgb kDaySky = qRgb(0, 255, 255);
constexpr QRgb kEveningSky = qRgb(255, 128, 0);

class FakeClock final : public WallClock {
public:
    WallTime now() const override { return now_; }
    WallTime now_ = kAfternoon;
};

class FakeAlarm final : public WallAlarm {
public:
    void setListener(std::function<void()> ring) override { ring_ = std::move(ring); }
    void ringAt(WallTime when) override { armed = when; }
    void disarm() override { armed.reset(); }
    void ring()
    {
        armed.reset();
        if (ring_)
            ring_();
    }
    std::optional<WallTime> armed;

private:
    std::function<void()> ring_;
};

// Clear (0.5) by day (0.1), then the values the test gives.
std::vector<float> clearDayThen(std::vector<float> more)
{
    std::vector<float> all{0.5f, 0.1f};
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

QString fdinfo(int fd)
{
    QFile file(QStringLiteral("/proc/self/fdinfo/%1").arg(fd));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

}  // namespace

class SceneScheduleTest : public QObject {
    Q_OBJECT

private slots:
    void aCrossingRepaintsAStillSky();
    void shuffleIsTheRandomPick_data();
    void shuffleIsTheRandomPick();
    void shuffleIsOneTimerOfThatManyMinutes();
    void stoppedTheSunNoLongerChangesTheTime();
    void nothingAskedNothingScheduled();
    void realAlarmRingsAtItsMoment();
    void realAlarmRingsAtOnceForAPassedMoment();
    void realAlarmIsAbsoluteAndCancelledBySettingTheClock();
    void realAlarmShiftedClock();
    void alarmReadsMeanWhatTheKernelSays();
};

void SceneScheduleTest::aCrossingRepaintsAStillSky()
{
    ScriptedRandomSource random(clearDayThen({}));
    ForeignWindowSky sky(random, nullptr, QSize(100, 80));
    FakeClock clock;
    FakeAlarm alarm;
    ScheduleOptions options;
    options.sun = kParis;
    SceneSchedule schedule(options, sky.sceneTarget(random), nullptr, &clock, &alarm);
    schedule.start();
    QCOMPARE(sky.scene().timeOfDay, TimeOfDay::Day);
    QVERIFY(QTest::qWaitForWindowExposed(sky.view()));
    // A clear sky makes its one frame and its timer stops.
    QTRY_VERIFY(!sky.timer()->isActive());
    QTRY_COMPARE(sky.view()->grab().toImage().pixel(1, 1), kDaySky);

    QVERIFY(alarm.armed);
    clock.now_ = *alarm.armed;
    alarm.ring();
    QCOMPARE(sky.scene().timeOfDay, TimeOfDay::Evening);
    QCOMPARE(sky.scene().weather, WeatherKind::Clear);
    // The still sky is painted again, once, in the evening's colours.
    QTRY_COMPARE(sky.view()->grab().toImage().pixel(1, 1), kEveningSky);
    QTRY_VERIFY(!sky.timer()->isActive());
}

// clang-format off
void SceneScheduleTest::shuffleIsTheRandomPick_data()
{
    QTest::addColumn<bool>("sun");
    QTest::addColumn<float>("weatherDraw");
    QTest::addColumn<float>("timeDraw");
    QTest::addColumn<WeatherKind>("weather");
    QTest::addColumn<TimeOfDay>("time");
    // The same two draws as Choose Random Weather/Time; under the sun the
    // time of day stays the sun's (day in the afternoon).
    QTest::newRow("snow at night") << false << 0.3f << 0.3f << WeatherKind::Snow << TimeOfDay::Night;
    QTest::newRow("cloudy evening") << false << 0.9f << 0.5f << WeatherKind::Cloudy << TimeOfDay::Evening;
    QTest::newRow("rain under the sun") << true << 0.1f << 0.3f << WeatherKind::Rain << TimeOfDay::Day;
    QTest::newRow("snow under the sun") << true << 0.3f << 0.9f << WeatherKind::Snow << TimeOfDay::Day;
}
// clang-format on

void SceneScheduleTest::shuffleIsTheRandomPick()
{
    QFETCH(bool, sun);
    QFETCH(float, weatherDraw);
    QFETCH(float, timeDraw);
    QFETCH(WeatherKind, weather);
    QFETCH(TimeOfDay, time);
    ScriptedRandomSource random(clearDayThen({weatherDraw, timeDraw}));
    ForeignWindowSky sky(random, nullptr, QSize(100, 80));
    sky.timer()->stop();
    FakeClock clock;
    FakeAlarm alarm;
    ScheduleOptions options;
    if (sun)
        options.sun = kParis;
    options.shuffleMinutes = 5;
    SceneSchedule schedule(options, sky.sceneTarget(random), nullptr, &clock, &alarm);
    schedule.start();
    const std::size_t before = random.draws();
    schedule.shuffleTimer()->timeout({});
    QCOMPARE(random.draws(), before + 2);
    QCOMPARE(sky.scene().weather, weather);
    QCOMPARE(sky.scene().timeOfDay, time);
}

void SceneScheduleTest::shuffleIsOneTimerOfThatManyMinutes()
{
    ScriptedRandomSource random(clearDayThen({}));
    ForeignWindowSky sky(random, nullptr, QSize(100, 80));
    ScheduleOptions options;
    options.shuffleMinutes = 1440;
    SceneSchedule schedule(options, sky.sceneTarget(random));
    schedule.start();
    QVERIFY(schedule.shuffleTimer()->isActive());
    QVERIFY(!schedule.shuffleTimer()->isSingleShot());
    QCOMPARE(schedule.shuffleTimer()->intervalAsDuration(), std::chrono::minutes(1440));
    QCOMPARE(schedule.findChildren<QTimer*>().size(), qsizetype{1});
    QVERIFY(!schedule.follower());
}

void SceneScheduleTest::stoppedTheSunNoLongerChangesTheTime()
{
    ScriptedRandomSource random(clearDayThen({0.3f, 0.3f}));
    ForeignWindowSky sky(random, nullptr, QSize(100, 80));
    sky.timer()->stop();
    FakeClock clock;
    FakeAlarm alarm;
    ScheduleOptions options;
    options.sun = kParis;
    options.shuffleMinutes = 5;
    SceneSchedule schedule(options, sky.sceneTarget(random), nullptr, &clock, &alarm);
    schedule.start();
    schedule.stopFollowingSun();
    QVERIFY(!schedule.followingSun());
    QVERIFY(!alarm.armed);
    clock.now_ = kNight;
    alarm.ring();
    QCOMPARE(sky.scene().timeOfDay, TimeOfDay::Day);
    // The shuffle's time is its own once the sun is not followed.
    schedule.shuffle();
    QCOMPARE(sky.scene().timeOfDay, TimeOfDay::Night);
}

void SceneScheduleTest::nothingAskedNothingScheduled()
{
    ScriptedRandomSource random(clearDayThen({}));
    ForeignWindowSky sky(random, nullptr, QSize(100, 80));
    SceneSchedule schedule(ScheduleOptions{}, sky.sceneTarget(random));
    schedule.start();
    QVERIFY(!schedule.active());
    QVERIFY(!schedule.shuffleTimer());
    QCOMPARE(sky.scene().timeOfDay, TimeOfDay::Day);
}

void SceneScheduleTest::realAlarmRingsAtItsMoment()
{
    RealTimeAlarm alarm;
    QVERIFY(alarm.valid());
    int rings = 0;
    alarm.setListener([&rings] { ++rings; });
    const WallTime when = alarm.now() + std::chrono::seconds{1};
    alarm.ringAt(when);
    QTRY_COMPARE_WITH_TIMEOUT(rings, 1, 10000);
    QVERIFY(alarm.now() >= when);
    // One ring for one moment: it does not ring again by itself.
    QTest::qWait(100);
    QCOMPARE(rings, 1);
}

void SceneScheduleTest::realAlarmRingsAtOnceForAPassedMoment()
{
    // A moment passed while the machine slept: an absolute timer on the
    // real-time clock rings as soon as it is looked at.
    RealTimeAlarm alarm;
    int rings = 0;
    alarm.setListener([&rings] { ++rings; });
    alarm.ringAt(alarm.now() - std::chrono::hours{5});
    QTRY_COMPARE(rings, 1);
    alarm.ringAt(WallTime{});  // the epoch itself: still a moment, not "disarm"
    QTRY_COMPARE(rings, 2);
}

void SceneScheduleTest::realAlarmIsAbsoluteAndCancelledBySettingTheClock()
{
    // The kernel's own account of the timer: on the real-time clock (0),
    // absolute and cancelled when the clock is set (flags 1 | 2).
    RealTimeAlarm alarm;
    alarm.ringAt(alarm.now() + std::chrono::hours{1});
    const QString armed = fdinfo(alarm.fd());
    QVERIFY2(armed.contains(QRegularExpression("clockid:\\s*0\\b")), qPrintable(armed));
    QVERIFY2(armed.contains(QRegularExpression("settime flags:\\s*0*3\\b")), qPrintable(armed));
    alarm.disarm();
    const QString off = fdinfo(alarm.fd());
    QVERIFY2(off.contains(QRegularExpression("it_value:\\s*\\(0,\\s*0\\)")), qPrintable(off));
}

void SceneScheduleTest::realAlarmShiftedClock()
{
    // Started at another moment (--at), the clock runs from there and the
    // alarm rings by it.
    const auto shift = std::chrono::hours{24 * 365};
    RealTimeAlarm alarm(shift);
    const auto system = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    QVERIFY(std::chrono::abs(alarm.now() - (system + shift)) <= std::chrono::seconds{1});
    int rings = 0;
    alarm.setListener([&rings] { ++rings; });
    alarm.ringAt(alarm.now() + std::chrono::seconds{1});
    QTRY_COMPARE_WITH_TIMEOUT(rings, 1, 10000);
}

void SceneScheduleTest::alarmReadsMeanWhatTheKernelSays()
{
    QCOMPARE(alarmReadOf(8, 0), AlarmRead::Rang);
    QCOMPARE(alarmReadOf(-1, ECANCELED), AlarmRead::ClockSet);
    QCOMPARE(alarmReadOf(-1, EAGAIN), AlarmRead::Nothing);
    QCOMPARE(alarmReadOf(-1, EINTR), AlarmRead::Nothing);
}

QTEST_MAIN(SceneScheduleTest)
#include "scene_schedule_test.moc"
