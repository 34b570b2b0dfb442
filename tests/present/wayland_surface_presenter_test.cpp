// The sky's own Wayland sub-surface on a real compositor (a headless sway of
// the test's own, run-in-sway.sh): after frames, resizes, weather changes
// and the window hidden and shown again, the pixels sway shows (read back
// with grim) equal the same frame repainted whole.
#include "frame_recording.h"
#include "frame_renderer.h"
#include "paint_frame.h"
#include "random_source.h"
#include "sky_surface.h"
#include "sky_view.h"
#include "sway_tree.h"
#include "wayland_sky_widget.h"
#include "wayland_surface_presenter.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <memory>

namespace corvalen {

namespace {

// The output's scale, as run-in-sway.sh was asked for it.
qreal outputScale() { return qEnvironmentVariableIntValue("SWAY_OUTPUT_SCALE") > 1 ? 2 : 1; }

// Where the sky sits in its window, in the window's units.
constexpr QPoint kSkyAt(30, 40);

// The pixels sway shows in an area of its layout, at the output's scale.
QImage screenPixels(const QRect& area)
{
    QProcess grim;
    grim.start("grim", {"-t", "ppm", "-g",
                        QStringLiteral("%1,%2 %3x%4")
                            .arg(area.x())
                            .arg(area.y())
                            .arg(area.width())
                            .arg(area.height()),
                        "-"});
    if (!grim.waitForFinished(30000) || grim.exitCode() != 0)
        return {};
    QImage image;
    image.loadFromData(grim.readAllStandardOutput(), "PPM");
    return image.convertToFormat(QImage::Format_RGB32);
}

// The sky in a window of its own, frames painted as the frame loop paints
// them, and the same frames repainted whole to compare.
struct Rig {
    Rig()
    {
        std::string why;
        auto made = WaylandSurfacePresenter::create(frame, &why);
        if (!made) {
            qWarning("no sub-surface presenter: %s", why.c_str());
            return;
        }
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        sky = new WaylandSkyWidget(frame, std::move(made), &window);
        sky->setGeometry(QRect(kSkyAt, QSize(209, 200)));
        sky->setExposureListener([this] { ++exposureCalls; });
        window.show();
    }

    void tick(const SceneState& scene)
    {
        const QSize units = sky->frameSize();
        frame.beginFrame(static_cast<float>(units.width()), static_cast<float>(units.height()));
        PaintFrame(scene, {frame, frame, random});
        start = end;
        end = FrameRenderer::stateAfter(frame, start);
        sky->showFrame();
    }

    // Once the compositor has shown all the presenter committed.
    bool settle() const
    {
        // The presenter looks at its queue at each frame; between frames the
        // test looks for it.
        return QTest::qWaitFor(
            [this] {
                presenter().pump();
                return !presenter().isWaiting() && !presenter().isCommitting();
            },
            10000);
    }

    WaylandSurfacePresenter& presenter() const { return sky->presenter(); }

    QImage shown() const
    {
        if (!settle())
            return {};
        // Where sway put the window, in its layout.
        for (const testing::SwayView& view : testing::swayViews(QCoreApplication::applicationPid()))
            return screenPixels(QRect(view.rect.topLeft() + kSkyAt, sky->size()));
        return {};
    }

    // The last frame drawn whole into a fresh image.
    QImage wholeFrame() const
    {
        QImage image(sky->size() * outputScale(), QImage::Format_RGB32);
        image.setDevicePixelRatio(outputScale());
        image.fill(Qt::magenta);
        if (frame.calls().empty())
            image.fill(Qt::black);
        else
            FrameRenderer().render(frame, image, image.rect(), start);
        image.setDevicePixelRatio(1);
        return image;
    }

    QWidget window;
    WaylandSkyWidget* sky = nullptr;
    FrameRecording frame;
    DefaultRandomSource random{11};
    RasterSurface::State start;
    RasterSurface::State end;
    int exposureCalls = 0;
};

}  // namespace

class WaylandSurfacePresenterTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), outputScale());
    }

    void windowHoldsTheWholeFrame_data()
    {
        QTest::addColumn<int>("weather");
        for (int w = 0; w < kWeatherKinds; ++w)
            QTest::addRow("weather %d", w) << w;
    }

    // Frames, resizes, a change of weather and the window shown anew.
    void windowHoldsTheWholeFrame()
    {
        QFETCH(int, weather);
        Rig rig;
        QVERIFY(rig.sky);
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        SceneState scene{static_cast<WeatherKind>(weather), TimeOfDay::Night};
        for (int tick = 1; tick <= 24; ++tick) {
            if (tick == 7 || tick == 13) {
                // A resize shows the same frame at the new size.
                rig.sky->resize(tick == 7 ? QSize(300, 150) : QSize(120, 180));
                QTRY_COMPARE(rig.shown(), rig.wholeFrame());
            }
            if (tick == 10)
                scene.weather = static_cast<WeatherKind>((weather + 1) % kWeatherKinds);
            if (tick == 16)
                scene.timeOfDay = TimeOfDay::Day;
            if (tick == 19) {
                // Hidden and shown, the window has a new surface.
                rig.window.hide();
                QTRY_VERIFY(!rig.sky->isExposed());
                rig.window.show();
                QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
                QTRY_COMPARE(rig.shown(), rig.wholeFrame());
            }
            rig.tick(scene);
            QTRY_COMPARE(rig.shown(), rig.wholeFrame());
        }
        QCOMPARE(rig.sky->counts().ticks, 24);
        QCOMPARE(rig.sky->counts().presented, 24);
    }

    // Frames come faster than the compositor shows them: the newest is
    // shown, and shown whole.
    void framesFasterThanTheCompositor()
    {
        Rig rig;
        QVERIFY(rig.sky);
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        const SceneState scene{WeatherKind::Snow, TimeOfDay::Day};
        for (int tick = 0; tick < 60; ++tick)
            rig.tick(scene);
        QTRY_COMPARE(rig.shown(), rig.wholeFrame());
        QVERIFY(rig.sky->counts().presented <= rig.sky->counts().ticks);
    }

    // A clear sky's one frame reaches the screen with no tick after it.
    void aLastFrameIsShownWithoutAnotherTick()
    {
        Rig rig;
        QVERIFY(rig.sky);
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        // At rest first: nothing waits, no timer runs.
        rig.tick({WeatherKind::Rain, TimeOfDay::Day});
        QTRY_COMPARE(rig.shown(), rig.wholeFrame());
        QTRY_VERIFY(!rig.presenter().isPolling());
        // One frame committed, the next comes before the compositor shows
        // it; on a slow machine the compositor may answer in between, so
        // again until a frame is left waiting.
        for (int n = 0; n < 50 && !rig.presenter().isWaiting(); ++n) {
            rig.tick({WeatherKind::Rain, TimeOfDay::Day});
            rig.tick({WeatherKind::Clear, TimeOfDay::Evening});
        }
        QVERIFY(rig.presenter().isWaiting());
        // The presenter alone, with no tick and no help from the test,
        // commits the waiting frame.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.presenter().isWaiting(), 10000);
        QTRY_COMPARE(rig.shown(), rig.wholeFrame());
    }

    // CORVALEN_DRAW=toolkit still draws through the toolkit's buffer.
    void toolkitDrawingWhenAsked()
    {
        FrameRecording frame;
        QWidget window;
        qputenv("CORVALEN_DRAW", "toolkit");
        const SkySurface toolkit = makeSkySurface(frame, &window);
        qunsetenv("CORVALEN_DRAW");
        const SkySurface own = makeSkySurface(frame, &window);
        QVERIFY(dynamic_cast<SkyView*>(toolkit.widget));
        QVERIFY(dynamic_cast<WaylandSkyWidget*>(own.widget));
    }
};

}  // namespace corvalen

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    corvalen::WaylandSurfacePresenterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "wayland_surface_presenter_test.moc"
