// The Wayland presenter's pacing and buffers against a compositor the test
// scripts (ScriptedCompositor): it shows a frame, and gives a buffer back,
// only when the test says so, so the test can hold either far longer than
// a real compositor would. A frame never goes to the compositor before the
// last one was shown, and never into a buffer the compositor still holds;
// what finally goes is the newest frame, whole.
#include "frame_recording.h"
#include "frame_renderer.h"
#include "paint_frame.h"
#include "random_source.h"
#include "scripted_compositor.h"
#include "wayland_surface_presenter.h"

#include <wayland-client.h>

#include <QGuiApplication>
#include <QTest>

#include <cstring>
#include <memory>

namespace corvalen {

using testing::ScriptedCompositor;

namespace {

constexpr QSize kOutput(160, 120);

// The presenter as the wallpaper has it, on a connection the test reads.
struct Rig {
    Rig() : compositor(kOutput)
    {
        if (!compositor.started())
            return;
        display = wl_display_connect_to_fd(compositor.takeClientFd());
        if (!display)
            return;
        registry = wl_display_get_registry(display);
        static const wl_registry_listener listener{
            [](void* data, wl_registry* r, std::uint32_t name, const char* interface,
               std::uint32_t) {
                if (std::strcmp(interface, wl_output_interface.name) == 0)
                    static_cast<Rig*>(data)->output = static_cast<wl_output*>(
                        wl_registry_bind(r, name, &wl_output_interface, 1));
            },
            [](void*, wl_registry*, std::uint32_t) {}};
        wl_registry_add_listener(registry, &listener, this);
        wl_display_roundtrip(display);
        if (!output)
            return;
        std::string why;
        presenter = WaylandSurfacePresenter::createBackground(frame, display, output, 1, &why);
        if (!presenter) {
            qWarning("no background presenter: %s", why.c_str());
            return;
        }
        // Configured, it shows black until the first tick; shown, and its
        // buffer given back.
        exchange();
        compositor.finishFrames();
        for (int buffer : compositor.held())
            compositor.release(buffer);
        exchange();
    }
    ~Rig()
    {
        presenter.reset();
        if (output)
            wl_output_destroy(output);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }

    // What the program's own connection does: the compositor has carried out
    // every request sent so far, its answers are read, and the presenter
    // looks at them.
    void exchange()
    {
        wl_display_roundtrip(display);
        presenter->pump();
        wl_display_roundtrip(display);
    }

    void tick(const SceneState& scene)
    {
        const QSize units = presenter->frameSize();
        frame.beginFrame(static_cast<float>(units.width()), static_cast<float>(units.height()));
        PaintFrame(scene, {frame, frame, random});
        start = end;
        end = FrameRenderer::stateAfter(frame, start);
        presenter->showFrame();
        wl_display_roundtrip(display);
    }

    // The last frame drawn whole into a fresh image.
    QImage wholeFrame() const
    {
        QImage image(presenter->frameSize(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        FrameRenderer().render(frame, image, image.rect(), start);
        return image;
    }

    ScriptedCompositor compositor;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_output* output = nullptr;
    FrameRecording frame;
    DefaultRandomSource random{5};
    RasterSurface::State start;
    RasterSurface::State end;
    std::unique_ptr<WaylandSurfacePresenter> presenter;
};

const SceneState kSnow{WeatherKind::Snow, TimeOfDay::Night};

}  // namespace

class WaylandPacingTest : public QObject {
    Q_OBJECT
private slots:
    void aFrameWaitsForTheCompositorToShowTheLast();
    void aBufferTheCompositorHoldsIsNeverDrawnInto_data();
    void aBufferTheCompositorHoldsIsNeverDrawnInto();
};

void WaylandPacingTest::aFrameWaitsForTheCompositorToShowTheLast()
{
    Rig rig;
    QVERIFY(rig.presenter);
    QCOMPARE(rig.presenter->frameSize(), kOutput);
    QVERIFY(rig.presenter->isExposed());
    const std::size_t before = rig.compositor.commits().size();
    const int framesBefore = rig.compositor.framesAsked();
    rig.tick(kSnow);
    QCOMPARE(rig.compositor.commits().size(), before + 1);
    // Every buffer given back at once: only the frame callback holds the
    // next frames back.
    for (int buffer : rig.compositor.held())
        rig.compositor.release(buffer);
    rig.exchange();
    for (int tick = 0; tick < 3; ++tick) {
        rig.tick(kSnow);
        rig.exchange();
        QCOMPARE(rig.compositor.commits().size(), before + 1);
        QVERIFY(rig.presenter->isWaiting());
    }
    // Shown: the newest of the frames that waited goes, whole; one frame
    // callback per commit.
    rig.compositor.finishFrames();
    rig.exchange();
    const auto commits = rig.compositor.commits();
    QCOMPARE(commits.size(), before + 2);
    QCOMPARE(rig.compositor.framesAsked(), framesBefore + 2);
    QVERIFY(!rig.presenter->isWaiting());
    QCOMPARE(commits.back().picture, rig.wholeFrame());
    QCOMPARE(rig.presenter->counts().ticks, 4);
    QCOMPARE(rig.presenter->counts().presented, 2);
}

// clang-format off
void WaylandPacingTest::aBufferTheCompositorHoldsIsNeverDrawnInto_data()
{
    // Per frame shown: the buffers the compositor gives back after it (by
    // the order they were first committed), before the next tick.
    QTest::addColumn<QList<QList<int>>>("releases");
    QTest::newRow("held for good: only the other one, again and again")
        << QList<QList<int>>{{}, {1}, {1}, {1}, {1}};
    QTest::newRow("both held a while, then the older one")
        << QList<QList<int>>{{}, {}, {}, {0}, {}, {1}};
    QTest::newRow("given back late and out of order")
        << QList<QList<int>>{{}, {}, {1}, {}, {0}, {}, {1}, {0}};
}
// clang-format on

void WaylandPacingTest::aBufferTheCompositorHoldsIsNeverDrawnInto()
{
    QFETCH(QList<QList<int>>, releases);
    Rig rig;
    QVERIFY(rig.presenter);
    for (const QList<int>& given : releases) {
        rig.tick(kSnow);
        rig.compositor.finishFrames();
        for (int buffer : given)
            rig.compositor.release(buffer);
        rig.exchange();
        rig.compositor.checkHeld();
        QVERIFY2(rig.compositor.violations().isEmpty(),
                 qPrintable(rig.compositor.violations().join("; ")));
        // A frame goes only into a buffer the compositor does not hold.
        const auto commits = rig.compositor.commits();
        QVERIFY(!commits.empty());
        if (!rig.presenter->isWaiting())
            QCOMPARE(commits.back().picture, rig.wholeFrame());
    }
    // Everything given back: the newest frame goes, whole.
    for (int buffer : rig.compositor.held())
        rig.compositor.release(buffer);
    rig.compositor.finishFrames();
    rig.exchange();
    QVERIFY(!rig.presenter->isWaiting());
    QCOMPARE(rig.compositor.commits().back().picture, rig.wholeFrame());
    QVERIFY2(rig.compositor.violations().isEmpty(),
             qPrintable(rig.compositor.violations().join("; ")));
}

}  // namespace corvalen

int main(int argc, char** argv)
{
    // The presenter needs no toolkit window, only the toolkit's types.
    QGuiApplication app(argc, argv);
    corvalen::WaylandPacingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "wayland_pacing_test.moc"
