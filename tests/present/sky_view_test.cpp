// The view draws straight into the window's buffer and repaints only what a
// frame changes; what the buffer holds is always the whole frame's picture.
// Run at pixel ratio 1 and, with QT_SCALE_FACTOR=2, at 2.
#include "frame_recording.h"
#include "frame_renderer.h"
#include "paint_frame.h"
#include "random_source.h"
#include "sky_view.h"

#include <QBackingStore>
#include <QExposeEvent>
#include <QWindow>
#include <QTest>

namespace corvalen {

class SkyViewTest : public QObject {
    Q_OBJECT
private slots:
    void windowBufferHoldsTheWholeFrame_data();
    void windowBufferHoldsTheWholeFrame();
    void aClearSkyRepaintsNothingAfterItsFirstFrame();
    void pacedPresentationShowsOnlyTheNewestFrame();
    void aGrabShowsTheFrame();
    void aPaintOfPartOfTheWindowIsNotTheFrameShown();
    void aFrameWhoseUpdateNeverComesIsDrawnOnTheNextExpose();
};

namespace {

// A window with the view below a strip, as Form1 has it below the menu bar.
struct Window {
    static constexpr int kTop = 13;

    Window() : view(frame, &host)
    {
        host.resize(209, 200 + kTop);
        view.setGeometry(0, kTop, 209, 200);
        host.show();
    }

    void tick(const SceneState& scene)
    {
        frame.beginFrame(static_cast<float>(view.width()), static_cast<float>(view.height()));
        PaintFrame(scene, {frame, frame, random});
        view.showFrame();
    }

    // The window buffer's pixels under the view.
    QImage shown() const
    {
        auto* buffer = dynamic_cast<QImage*>(host.backingStore()->paintDevice());
        if (!buffer)
            return {};
        const qreal ratio = view.devicePixelRatioF();
        const QSize pixels = (QSizeF(view.size()) * ratio).toSize();
        QImage pixelsShown = buffer->copy(QRect(QPoint(0, qRound(kTop * ratio)), pixels))
                                 .convertToFormat(QImage::Format_RGB32);
        pixelsShown.setDevicePixelRatio(1);
        return pixelsShown;
    }

    // The recorded frame drawn whole into a fresh image.
    QImage wholeFrame() const
    {
        const qreal ratio = view.devicePixelRatioF();
        QImage image((QSizeF(view.size()) * ratio).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        FrameRenderer().render(frame, image, image.rect(), {});
        image.setDevicePixelRatio(1);
        return image;
    }

    QWidget host;
    FrameRecording frame;
    SkyView view;
    DefaultRandomSource random{5};
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Eats a window's update requests, as Qt's Wayland window never delivers
// one asked for while the compositor was late with a frame callback.
class UpdateRequestSwallower : public QObject {
public:
    explicit UpdateRequestSwallower(QWindow& window) { window.installEventFilter(this); }
    int swallowed = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest) {
            ++swallowed;
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

// clang-format off
void SkyViewTest::windowBufferHoldsTheWholeFrame_data()
{
    QTest::addColumn<int>("weather");
    QTest::addColumn<int>("time");
    for (int w = 0; w < kWeatherKinds; ++w)
        for (int t = 0; t < 3; ++t)
            QTest::addRow("weather %d time %d", w, t) << w << t;
}
// clang-format on

void SkyViewTest::windowBufferHoldsTheWholeFrame()
{
    QFETCH(int, weather);
    QFETCH(int, time);
    const SceneState scene{static_cast<WeatherKind>(weather), static_cast<TimeOfDay>(time)};
    Window window;
    QVERIFY(QTest::qWaitForWindowExposed(&window.host));
    for (int tick = 1; tick <= 30; ++tick) {
        if (tick == 15) {
            // A resize between ticks shows the same frame at the new size.
            window.host.resize(300, 150 + Window::kTop);
            window.view.setGeometry(0, Window::kTop, 300, 150);
            QTRY_COMPARE(window.shown(), window.wholeFrame());
        }
        if (tick == 22) {
            // A large window's rain changes more rectangles a frame than a
            // small one's: every one must reach the buffer.
            window.host.resize(1920, 1080 + Window::kTop);
            window.view.setGeometry(0, Window::kTop, 1920, 1080);
            QTRY_COMPARE(window.shown(), window.wholeFrame());
        }
        window.tick(scene);
        // Waits for the frame to reach the buffer: it is drawn there directly.
        QTRY_COMPARE(window.view.counts().presented, tick);
        QCOMPARE(window.shown(), window.wholeFrame());
    }
    QCOMPARE(window.view.counts().ticks, 30);
}

void SkyViewTest::aClearSkyRepaintsNothingAfterItsFirstFrame()
{
    Window window;
    QVERIFY(QTest::qWaitForWindowExposed(&window.host));
    window.tick({WeatherKind::Clear, TimeOfDay::Night});
    QTRY_COMPARE(window.view.counts().rendered, 1);
    PaintCounter counter(window.view);
    for (int tick = 0; tick < 10; ++tick) {
        window.tick({WeatherKind::Clear, TimeOfDay::Night});
        QCoreApplication::processEvents();
    }
    QCOMPARE(counter.paints, 0);
    QCOMPARE(window.view.counts().rendered, 1);
    QCOMPARE(window.view.counts().presented, 11);
    QCOMPARE(window.shown(), window.wholeFrame());
}

void SkyViewTest::pacedPresentationShowsOnlyTheNewestFrame()
{
    Window window;
    window.view.setPacedPresentation(true);
    QVERIFY(QTest::qWaitForWindowExposed(&window.host));
    const SceneState rain{WeatherKind::Rain, TimeOfDay::Day};
    window.tick(rain);
    QTRY_COMPARE(window.view.counts().rendered, 1);
    // Three ticks before the window system is ready: only the newest is
    // drawn, over the picture of the first, which it must replace entirely.
    for (int tick = 0; tick < 3; ++tick)
        window.tick(rain);
    QTRY_COMPARE(window.view.counts().presented, 2);
    QCOMPARE(window.view.counts().rendered, 2);
    QCOMPARE(window.view.counts().ticks, 4);
    QCOMPARE(window.shown(), window.wholeFrame());
}

void SkyViewTest::aGrabShowsTheFrame()
{
    Window window;
    QVERIFY(QTest::qWaitForWindowExposed(&window.host));
    window.tick({WeatherKind::Snow, TimeOfDay::Evening});
    QTRY_COMPARE(window.view.counts().presented, 1);
    QImage grabbed = window.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    grabbed.setDevicePixelRatio(1);
    QCOMPARE(grabbed, window.wholeFrame());
    QCOMPARE(window.view.counts().rendered, 1);  // a grab is not the screen
}

void SkyViewTest::aPaintOfPartOfTheWindowIsNotTheFrameShown()
{
    Window window;
    window.view.setPacedPresentation(true);
    QVERIFY(QTest::qWaitForWindowExposed(&window.host));
    const SceneState snow{WeatherKind::Snow, TimeOfDay::Night};
    window.tick(snow);
    QTRY_COMPARE(window.view.counts().presented, 1);
    // The next frame waits for the window system; meanwhile the window
    // repaints a corner that the frame's changes reach beyond.
    window.tick(snow);
    window.view.repaint(QRect(0, 0, 8, 8));
    QCOMPARE(window.view.counts().presented, 1);
    QCOMPARE(window.view.counts().rendered, 1);
    // Once the window system is ready the frame is drawn whole and shown.
    QTRY_COMPARE(window.view.counts().presented, 2);
    QCOMPARE(window.view.counts().rendered, 2);
    QCOMPARE(window.shown(), window.wholeFrame());
    window.tick(snow);
    QTRY_COMPARE(window.view.counts().presented, 3);
    QCOMPARE(window.shown(), window.wholeFrame());
}

void SkyViewTest::aFrameWhoseUpdateNeverComesIsDrawnOnTheNextExpose()
{
    Window window;
    window.view.setPacedPresentation(true);
    QVERIFY(QTest::qWaitForWindowExposed(&window.host));
    window.tick({WeatherKind::Clear, TimeOfDay::Night});
    QTRY_COMPARE(window.view.counts().presented, 1);

    // A new picture (a menu command) waits for an update request that the
    // window system swallows; no tick follows under a still sky.
    UpdateRequestSwallower swallower(*window.host.windowHandle());
    window.tick({WeatherKind::Clear, TimeOfDay::Day});
    QTRY_VERIFY(swallower.swallowed > 0);
    QCOMPARE(window.view.counts().presented, 1);

    // Exposed again: the toolkit itself only shows its buffer once more.
    QExposeEvent expose(QRegion(QRect(QPoint(0, 0), window.host.size())));
    QCoreApplication::sendEvent(window.host.windowHandle(), &expose);
    QTRY_COMPARE(window.view.counts().presented, 2);
    QCOMPARE(window.shown(), window.wholeFrame());
}

}  // namespace corvalen

QTEST_MAIN(corvalen::SkyViewTest)
#include "sky_view_test.moc"
