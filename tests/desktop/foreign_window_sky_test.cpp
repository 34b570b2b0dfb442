// The sky alone, as the screen-saver mode shows it, on Qt's offscreen
// platform (with a window of its own in place of the foreign one): the scene
// picked as at start-up, the frame timer, the size, no focus or input.
#include "foreign_window_sky.h"
#include "paint_frame.h"
#include "random_source.h"
#include "sky_view.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <vector>

using namespace corvalen;

Q_DECLARE_METATYPE(WeatherKind)
Q_DECLARE_METATYPE(TimeOfDay)

namespace {

// Hands out the given values first, then an endless stream; remembers
// whether it was seeded before the first value was drawn.
class StartingWith final : public RandomSource {
public:
    explicit StartingWith(std::vector<float> first) : first_(std::move(first)) {}

    float next() override
    {
        ++draws_;
        return draws_ <= first_.size() ? first_[draws_ - 1] : rest_.next();
    }
    void seedFromClock() override
    {
        ++seeds_;
        seededBeforeDrawing_ = draws_ == 0;
    }

    std::size_t seeds_ = 0;
    bool seededBeforeDrawing_ = false;

private:
    std::vector<float> first_;
    std::size_t draws_ = 0;
    DefaultRandomSource rest_{3};
};

constexpr QRgb kDaySky = qRgb(0, 255, 255);
constexpr QRgb kNightSky = qRgb(0, 0, 0);
constexpr QRgb kEveningSky = qRgb(255, 128, 0);

}  // namespace

class ForeignWindowSkyTest : public QObject {
    Q_OBJECT

private slots:
    void sceneIsPickedAsAtStartUp_data();
    void sceneIsPickedAsAtStartUp();
    void framesFollowTheDesignedTimer_data();
    void framesFollowTheDesignedTimer();
    void skyFillsTheWindowAndFollowsItsSize();
    void takesNoFocusAndNoInput();
    void hiddenMakesNoFrames();
};

// clang-format off
void ForeignWindowSkyTest::sceneIsPickedAsAtStartUp_data()
{
    QTest::addColumn<float>("weatherDraw");
    QTest::addColumn<float>("timeDraw");
    QTest::addColumn<WeatherKind>("weather");
    QTest::addColumn<TimeOfDay>("time");
    QTest::newRow("rain by day") << 0.0f << 0.1f << WeatherKind::Rain << TimeOfDay::Day;
    QTest::newRow("snow at night") << 0.3f << 0.3f << WeatherKind::Snow << TimeOfDay::Night;
    QTest::newRow("cloudy evening") << 0.99f << 0.5f << WeatherKind::Cloudy
                                    << TimeOfDay::Evening;
    QTest::newRow("armageddon, random night") << 0.7f << 0.9f << WeatherKind::Armageddon
                                              << TimeOfDay::RandomNight;
}
// clang-format on

void ForeignWindowSkyTest::sceneIsPickedAsAtStartUp()
{
    QFETCH(float, weatherDraw);
    QFETCH(float, timeDraw);
    QFETCH(WeatherKind, weather);
    QFETCH(TimeOfDay, time);
    StartingWith random({weatherDraw, timeDraw});
    ForeignWindowSky sky(random, nullptr, QSize(120, 90));
    QCOMPARE(random.seeds_, std::size_t{1});
    QVERIFY2(random.seededBeforeDrawing_, "the scene was picked before seeding");
    QCOMPARE(sky.scene().weather, weather);
    QCOMPARE(sky.scene().timeOfDay, time);
}

// clang-format off
void ForeignWindowSkyTest::framesFollowTheDesignedTimer_data()
{
    QTest::addColumn<float>("weatherDraw");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("still");  // one frame, then no ticks
    QTest::newRow("rain") << 0.0f << kFrameIntervalMs << false;
    QTest::newRow("snow") << 0.3f << kFrameIntervalMs << false;
    QTest::newRow("clear") << 0.5f << kFrameIntervalMs << true;
    QTest::newRow("armageddon") << 0.7f << kFrameIntervalMs << false;
    QTest::newRow("cloudy") << 0.9f << kCloudyIntervalMs << false;
}
// clang-format on

void ForeignWindowSkyTest::framesFollowTheDesignedTimer()
{
    QFETCH(float, weatherDraw);
    QFETCH(int, interval);
    QFETCH(bool, still);
    StartingWith random({weatherDraw, 0.1f});
    ForeignWindowSky sky(random, nullptr, QSize(120, 90));
    QVERIFY(QTest::qWaitForWindowExposed(sky.view()));
    QVERIFY(sky.timer()->isActive());
    QCOMPARE(sky.timer()->interval(), kFrameIntervalMs);  // before the first frame
    QCOMPARE(sky.timer()->timerType(), Qt::PreciseTimer);
    // The ticks come from the timer by themselves, and each applies the
    // interval its frame asked for.
    QSignalSpy ticks(sky.timer(), &QTimer::timeout);
    QTRY_VERIFY(ticks.count() >= (still ? 1 : 2));
    QCOMPARE(sky.timer()->interval(), interval);
    QVERIFY(!sky.lastFrame().calls().empty());
    // A clear sky's next frame would be the same picture: no more ticks.
    QCOMPARE(sky.timer()->isActive(), !still);
}

void ForeignWindowSkyTest::skyFillsTheWindowAndFollowsItsSize()
{
    StartingWith random({0.5f, 0.5f});  // a clear evening
    ForeignWindowSky sky(random, nullptr, QSize(150, 100));
    sky.timer()->stop();
    QVERIFY(QTest::qWaitForWindowExposed(sky.view()));
    QCOMPARE(sky.view()->size(), QSize(150, 100));
    QCOMPARE(sky.view()->pos(), QPoint(0, 0));
    sky.tick();
    QCOMPARE(sky.lastFrame().scaleWidth(), 150.0f);
    QCOMPARE(sky.lastFrame().scaleHeight(), 100.0f);
    const QImage shown = sky.view()->grab().toImage();
    QCOMPARE(shown.pixel(1, 1), kEveningSky);

    sky.fitTo(QSize(320, 60));
    QTRY_COMPARE(sky.view()->size(), QSize(320, 60));
    QCOMPARE(sky.view()->pos(), QPoint(0, 0));
    sky.tick();
    QCOMPARE(sky.lastFrame().scaleWidth(), 320.0f);
    QCOMPARE(sky.lastFrame().scaleHeight(), 60.0f);
    const QImage wider = sky.view()->grab().toImage();
    QCOMPARE(wider.size(), QSize(320, 60) * wider.devicePixelRatio());
    QCOMPARE(wider.pixel(wider.width() - 2, 1), kEveningSky);
}

void ForeignWindowSkyTest::takesNoFocusAndNoInput()
{
    StartingWith random({0.5f, 0.3f});
    ForeignWindowSky sky(random, nullptr, QSize(100, 100));
    QVERIFY(QTest::qWaitForWindowExposed(sky.view()));
    const Qt::WindowFlags flags = sky.view()->windowHandle()->flags();
    QVERIFY(flags.testFlag(Qt::WindowTransparentForInput));
    QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QCOMPARE(sky.view()->focusPolicy(), Qt::NoFocus);
    QVERIFY(sky.view()->testAttribute(Qt::WA_ShowWithoutActivating));
    // (The offscreen platform activates every window it shows, so whether
    // the window takes the focus is seen on a real X server.)
    QCOMPARE(QApplication::focusWidget(), nullptr);
}

void ForeignWindowSkyTest::hiddenMakesNoFrames()
{
    StartingWith random({0.0f, 0.3f});
    ForeignWindowSky sky(random, nullptr, QSize(100, 100));
    QVERIFY(QTest::qWaitForWindowExposed(sky.view()));
    QVERIFY(sky.timer()->isActive());
    sky.view()->hide();
    QTRY_VERIFY(!sky.timer()->isActive());
    sky.view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(sky.view()));
    QTRY_VERIFY(sky.timer()->isActive());
    QCOMPARE(sky.view()->grab().toImage().pixel(1, 98), kNightSky);
}

QTEST_MAIN(ForeignWindowSkyTest)
#include "foreign_window_sky_test.moc"
