// One sky per monitor: surfaces follow the monitors as they come, go and
// change size, each recording is painted at its own monitor's size, and all
// come from the one scene in the one frame loop.
#include "frame_loop.h"
#include "monitor_surfaces.h"
#include "presenter.h"
#include "random_source.h"
#include "scene_state.h"

#include <QCoreApplication>
#include <QtTest>

#include <vector>

using namespace corvalen;

namespace {

// A surface that only notes what reaches it.
class NotedSurface final : public MonitorSurface, public Presenter {
public:
    // Each instance adds one to the shared counter and takes away one when destroyed. The test
    // reads that counter to see how many surfaces the list keeps alive.
    NotedSurface(const QRect& area, int& alive) : alive_(alive)
    {
        ++alive_;
        place(area);
    }
    ~NotedSurface() override { --alive_; }

    // The surface is its own presenter, so whatever the loop presents lands in this object.
    Presenter& presenter() override { return *this; }
    void place(const QRect& area) override { area_ = area; }

    // The frame size is the monitor's size, which is why the test expects each recording to scale
    // to its own monitor.
    QSize frameSize() const override { return area_.size(); }
    qreal devicePixelRatio() const override { return 1; }
    // Showing a frame only counts the tick; nothing is drawn to any screen.
    void showFrame() override { ++counts_.ticks; }
    // The surface always reports itself exposed and ignores the exposure listener, so exposure
    // never takes part in these tests.
    bool isExposed() const override { return true; }
    void setExposureListener(std::function<void()>) override {}
    const FrameCounts& counts() const override { return counts_; }

    QRect area_;

private:
    int& alive_;
    FrameCounts counts_;
};

// Takes the colour of the first BackColor call in the recording, or 0xFFFFFFFF when there is none.
ColorRef skyColour(const FrameRecording& frame)
{
    for (const DrawCall& call : frame.calls())
        if (call.op == DrawCall::Op::BackColor)
            return call.color;
    return 0xFFFFFFFF;
}

using Monitors = std::vector<QRect>;

}  // namespace

// Registered as a metatype so that a QTest data column can hold lists of monitor lists.
Q_DECLARE_METATYPE(Monitors)

class MonitorSurfacesTest : public QObject {
    Q_OBJECT

private slots:
    void followsTheMonitors_data();
    void followsTheMonitors();
    void oneSceneOnEveryMonitor();
};

// clang-format off
void MonitorSurfacesTest::followsTheMonitors_data()
{
    // Each step is one full list of monitor areas, handed to follow() in turn; the surfaces must
    // match every list after its tick.
    QTest::addColumn<QList<Monitors>>("steps");
    const QRect left(0, 0, 1024, 768), right(1024, 0, 640, 480), wide(0, 0, 1920, 1080);
    QTest::newRow("one") << QList<Monitors>{{left}};
    QTest::newRow("two of different sizes") << QList<Monitors>{{left, right}};
    QTest::newRow("one added") << QList<Monitors>{{left}, {left, right}};
    QTest::newRow("one removed") << QList<Monitors>{{left, right}, {left}};
    QTest::newRow("resized and moved") << QList<Monitors>{{left, right}, {left, QRect(1024, 100, 800, 600)}};
    QTest::newRow("the first one gone") << QList<Monitors>{{left, right}, {right}};
    // The empty list in the middle checks that every surface can go and that new ones are made
    // when monitors return.
    QTest::newRow("all gone and back") << QList<Monitors>{{left, right}, {}, {wide, left}};
    QTest::newRow("three") << QList<Monitors>{{wide, left, right}, {left, wide, right}};
}
// clang-format on

void MonitorSurfacesTest::followsTheMonitors()
{
    QFETCH(QList<Monitors>, steps);
    SceneState scene;
    DefaultRandomSource random(7);
    FrameLoop loop(scene, random);
    int alive = 0;
    std::vector<NotedSurface*> made;
    {
        MonitorSurfaces skies(loop, [&](const QRect& area) {
            auto surface = std::make_unique<NotedSurface>(area, alive);
            made.push_back(surface.get());
            return surface;
        });
        for (const Monitors& monitors : steps) {
            skies.follow(monitors);
            // The tick after follow() is what paints each current surface at its monitor's size.
            loop.tick();
            QCOMPARE(alive, int(monitors.size()));
            QCOMPARE(skies.size(), monitors.size());
            for (std::size_t i = 0; i < monitors.size(); ++i) {
                // Every surface comes from the factory above, so each one is a NotedSurface. at(i)
                // must follow the order of the list, even after the first monitor goes or the
                // monitors are reordered.
                auto& surface = static_cast<NotedSurface&>(skies.at(i));
                QCOMPARE(surface.area_, monitors[i]);
                // Painted at this monitor's own size, in this tick.
                QCOMPARE(surface.frame().scaleWidth(), float(monitors[i].width()));
                QCOMPARE(surface.frame().scaleHeight(), float(monitors[i].height()));
                QVERIFY(!surface.frame().calls().empty());
            }
        }
    }
    QCOMPARE(alive, 0);  // the surfaces go with the list
    loop.tick();         // and the loop no longer reaches them
}

void MonitorSurfacesTest::oneSceneOnEveryMonitor()
{
    // A clear day gives a single known sky colour before the time changes.
    SceneState scene;
    scene.setWeather(WeatherKind::Clear);
    scene.setTimeOfDay(TimeOfDay::Day);
    DefaultRandomSource random(11);
    FrameLoop loop(scene, random);
    int alive = 0;
    MonitorSurfaces skies(loop, [&](const QRect& area) {
        return std::make_unique<NotedSurface>(area, alive);
    });
    // Three monitors of different sizes and places share the one loop and the one scene.
    skies.follow({QRect(0, 0, 800, 600), QRect(800, 0, 1280, 1024), QRect(0, 600, 300, 200)});
    loop.tick();
    const ColorRef day = skyColour(skies.at(0).frame());
    // A change of time shows on every monitor at the next tick.
    scene.setTimeOfDay(TimeOfDay::Night);
    loop.tick();
    const ColorRef night = skyColour(skies.at(0).frame());
    // If the colour had not changed, the next loop could not tell one shared scene apart from a
    // stale frame.
    QVERIFY(night != day);
    // Each monitor shows the night colour read from the first, so every surface was painted from
    // the same scene in the same tick.
    for (std::size_t i = 0; i < skies.size(); ++i)
        QCOMPARE(skyColour(skies.at(i).frame()), night);
}

QTEST_GUILESS_MAIN(MonitorSurfacesTest)
#include "monitor_surfaces_test.moc"
