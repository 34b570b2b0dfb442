// The frame loop: one tick paints every surface at its own size from the one
// scene and random source, and the timer runs only while a surface is seen.
#include "frame_loop.h"
#include "frame_recording.h"
#include "paint_frame.h"
#include "presenter.h"
#include "qt_frame_timer.h"
#include "random_source.h"
#include "record_frame.h"
#include "scene_state.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace corvalen {

namespace {

// A surface that only remembers what the loop did with it.
class FakeSurface final : public Presenter {
public:
    explicit FakeSurface(QSize size) : size_(size) {}

    QSize frameSize() const override { return size_; }
    qreal devicePixelRatio() const override { return 1.0; }
    void showFrame() override { ++counts_.ticks; }
    bool isExposed() const override { return exposed_; }
    void setExposureListener(std::function<void()> listener) override
    {
        listener_ = std::move(listener);
    }
    const FrameCounts& counts() const override { return counts_; }

    void setExposed(bool exposed)
    {
        exposed_ = exposed;
        if (listener_)
            listener_();
    }

private:
    QSize size_;
    bool exposed_ = true;
    std::function<void()> listener_;
    FrameCounts counts_;
};

// The loop's own timer takes the interval requests, not the recording.
class IgnoredTimer final : public FrameTimer {
public:
    void setInterval(int) override {}
};

std::vector<DrawCall> callsOf(const FrameRecording& frame)
{
    return {frame.calls().begin(), frame.calls().end()};
}

}  // namespace

class FrameLoopTest : public QObject {
    Q_OBJECT
private slots:
    void everySurfaceGetsAFrameAtItsOwnSize();
    void aSceneChangeShowsOnEverySurfaceAtTheNextTick();
    void theTimerRunsWhileASurfaceIsExposed();
    void theIntervalIsTheOneThePainterAskedForLast();
    void anUnchangedIntervalLeavesTheTimerRunning();
    void aTickLeavesTheTimerRunningDown();
    void aClearSkyTicksOnlyWhenSomethingChanges();
    void aSurfaceAddedUnderAStillSkyGetsItsFirstFrame();
};

void FrameLoopTest::everySurfaceGetsAFrameAtItsOwnSize()
{
    SceneState scene{WeatherKind::Snow, TimeOfDay::Day};
    DefaultRandomSource random(7);
    FrameLoop loop(scene, random);
    FrameRecording small;
    FrameRecording large;
    FakeSurface smallSurface(QSize(120, 80));
    FakeSurface largeSurface(QSize(640, 360));
    loop.addSurface(small, smallSurface);
    loop.addSurface(large, largeSurface);

    loop.tick();

    QCOMPARE(small.scaleWidth(), 120.0f);
    QCOMPARE(small.scaleHeight(), 80.0f);
    QCOMPARE(large.scaleWidth(), 640.0f);
    QCOMPARE(large.scaleHeight(), 360.0f);
    QCOMPARE(smallSurface.counts().ticks, 1);
    QCOMPARE(largeSurface.counts().ticks, 1);
    QCOMPARE(loop.counts().ticks, 2);

    // The surfaces draw one after the other from the same random sequence:
    // the same frames as made one by one with that sequence.
    DefaultRandomSource again(7);
    FrameRecording expectedSmall;
    FrameRecording expectedLarge;
    IgnoredTimer timer;
    RecordFrame(expectedSmall, 120, 80, scene, timer, again);
    RecordFrame(expectedLarge, 640, 360, scene, timer, again);
    QVERIFY(callsOf(small) == callsOf(expectedSmall));
    QVERIFY(callsOf(large) == callsOf(expectedLarge));
}

void FrameLoopTest::aSceneChangeShowsOnEverySurfaceAtTheNextTick()
{
    SceneState scene{WeatherKind::Clear, TimeOfDay::Day};
    DefaultRandomSource random(1);
    FrameLoop loop(scene, random);
    FrameRecording first;
    FrameRecording second;
    FakeSurface firstSurface(QSize(100, 100));
    FakeSurface secondSurface(QSize(300, 100));
    loop.addSurface(first, firstSurface);
    loop.addSurface(second, secondSurface);
    loop.tick();
    const auto backColor = [](const FrameRecording& frame) {
        const auto calls = frame.calls();
        const auto it = std::find_if(calls.begin(), calls.end(), [](const DrawCall& c) {
            return c.op == DrawCall::Op::BackColor;
        });
        return it == calls.end() ? ColorRef(0xFFFFFFFF) : it->color;
    };
    QCOMPARE(backColor(first), rgb(0, 255, 255));
    QCOMPARE(backColor(second), rgb(0, 255, 255));

    scene.setTimeOfDay(TimeOfDay::Night);
    loop.tick();
    QCOMPARE(backColor(first), rgb(0, 0, 0));
    QCOMPARE(backColor(second), rgb(0, 0, 0));
}

void FrameLoopTest::theTimerRunsWhileASurfaceIsExposed()
{
    SceneState scene;
    DefaultRandomSource random;
    FrameLoop loop(scene, random);
    FrameRecording a;
    FrameRecording b;
    FakeSurface surfaceA(QSize(10, 10));
    FakeSurface surfaceB(QSize(10, 10));
    loop.addSurface(a, surfaceA);
    loop.addSurface(b, surfaceB);
    loop.timer()->start();

    surfaceA.setExposed(false);
    QVERIFY(loop.timer()->isActive());  // b is still seen
    surfaceB.setExposed(false);
    QVERIFY(!loop.timer()->isActive());
    surfaceB.setExposed(true);
    QVERIFY(loop.timer()->isActive());
    QCOMPARE(loop.timer()->interval(), kFrameIntervalMs);
    QCOMPARE(loop.timer()->timerType(), Qt::PreciseTimer);
    QCOMPARE(loop.timer()->objectName(), QString("Timer1"));
}

void FrameLoopTest::theIntervalIsTheOneThePainterAskedForLast()
{
    SceneState scene{WeatherKind::Cloudy, TimeOfDay::Day};
    DefaultRandomSource random(3);
    FrameLoop loop(scene, random);
    FrameRecording frame;
    FakeSurface surface(QSize(50, 50));
    loop.addSurface(frame, surface);
    loop.tick();
    QCOMPARE(loop.timer()->interval(), kCloudyIntervalMs);
    scene.setWeather(WeatherKind::Rain);
    loop.tick();
    QCOMPARE(loop.timer()->interval(), kFrameIntervalMs);
}

void FrameLoopTest::anUnchangedIntervalLeavesTheTimerRunning()
{
    // Restarting the timer at every frame would push each tick later: the
    // time to the next tick must keep running down. A long interval makes
    // that plain whatever the machine's load (which only adds time).
    constexpr int kLong = 10000;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);  // a coarse one may run 5 % long
    timer.setInterval(kLong);
    timer.start();
    QElapsedTimer clock;
    clock.start();
    QtFrameTimer frameTimer(timer);
    QVERIFY(QTest::qWaitFor([&clock] { return clock.elapsed() >= 50; }));
    frameTimer.setInterval(kLong);
    frameTimer.apply();
    QVERIFY(timer.isActive());
    QCOMPARE(timer.interval(), kLong);
    QVERIFY2(timer.remainingTime() <= kLong - 40,
             qPrintable(QString("%1 ms left").arg(timer.remainingTime())));

    // Only the last request of a frame counts; a new interval takes effect.
    frameTimer.setInterval(kFrameIntervalMs);
    frameTimer.setInterval(kCloudyIntervalMs);
    frameTimer.apply();
    QCOMPARE(timer.interval(), kCloudyIntervalMs);
    QVERIFY(timer.isActive());
}

void FrameLoopTest::aTickLeavesTheTimerRunningDown()
{
    // A tick that restarted the timer would push the next one a whole
    // interval after it, and the frame rate would drift. Time spent
    // sleeping here (with no event loop, so the timer cannot fire) must
    // still count; load only adds to it.
    SceneState scene{WeatherKind::Rain, TimeOfDay::Day};
    DefaultRandomSource random(5);
    FrameLoop loop(scene, random);
    FrameRecording frame;
    FakeSurface surface(QSize(50, 50));
    loop.addSurface(frame, surface);
    loop.timer()->start();
    QThread::msleep(6);
    loop.tick();
    QVERIFY(loop.timer()->isActive());
    QCOMPARE(loop.timer()->interval(), kFrameIntervalMs);
    QVERIFY2(loop.timer()->remainingTime() <= kFrameIntervalMs - 5,
             qPrintable(QString("%1 ms left").arg(loop.timer()->remainingTime())));
}

void FrameLoopTest::aClearSkyTicksOnlyWhenSomethingChanges()
{
    SceneState scene{WeatherKind::Clear, TimeOfDay::Night};
    DefaultRandomSource random(9);
    FrameLoop loop(scene, random);
    FrameRecording frame;
    FakeSurface surface(QSize(100, 80));
    loop.addSurface(frame, surface);
    loop.timer()->start();

    loop.tick();
    QVERIFY(!loop.timer()->isActive());  // the next frame would be the same
    // Shown again or resized, the surface gets a frame; then the ticks stop again.
    surface.setExposed(true);
    QVERIFY(loop.timer()->isActive());
    loop.tick();
    QVERIFY(!loop.timer()->isActive());
    // A scene that moves ticks on.
    scene.setWeather(WeatherKind::Snow);
    loop.wake();
    QVERIFY(loop.timer()->isActive());
    loop.tick();
    QVERIFY(loop.timer()->isActive());
    // Nobody sees it: a scene change does not start the ticks.
    surface.setExposed(false);
    QVERIFY(!loop.timer()->isActive());
    scene.setWeather(WeatherKind::Rain);
    loop.wake();
    QVERIFY(!loop.timer()->isActive());
}

void FrameLoopTest::aSurfaceAddedUnderAStillSkyGetsItsFirstFrame()
{
    // A monitor plugged in while a clear sky stands still: its surface is
    // exposed from the start and says nothing more, yet needs a frame.
    SceneState scene{WeatherKind::Clear, TimeOfDay::Evening};
    DefaultRandomSource random(4);
    FrameLoop loop(scene, random);
    FrameRecording first;
    FakeSurface firstSurface(QSize(100, 80));
    loop.addSurface(first, firstSurface);
    QTRY_COMPARE(firstSurface.counts().ticks, 1LL);
    QTRY_VERIFY(!loop.timer()->isActive());

    FrameRecording added;
    FakeSurface addedSurface(QSize(300, 200));
    loop.addSurface(added, addedSurface);
    QTRY_COMPARE(addedSurface.counts().ticks, 1LL);
    QCOMPARE(added.scaleWidth(), 300.0f);
    // And the sky stands still again.
    QTRY_VERIFY(!loop.timer()->isActive());
}

}  // namespace corvalen

QTEST_GUILESS_MAIN(corvalen::FrameLoopTest)
#include "frame_loop_test.moc"
