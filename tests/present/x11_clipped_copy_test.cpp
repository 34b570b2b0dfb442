// A frame's many rectangles sent as one copy from the shared image, clipped
// to them: on a window large enough that snow and rain change hundreds of
// small rectangles a frame, after every tick the window's pixels read back
// from the server equal the frame repainted whole, whether the rectangles go
// in one clipped copy or a put-image request each. A server without MIT-SHM
// has neither: the presenter says so and sends puts.
#include "frame_recording.h"
#include "frame_renderer.h"
#include "paint_frame.h"
#include "plain_x_window.h"
#include "random_source.h"
#include "toolkit_x_connection.h"
#include "x11_window_presenter.h"
#include "x_test_main.h"

#include <QTest>

#include <memory>

namespace corvalen {

using testing::PlainXWindow;
using testing::serverWithoutSharedMemory;
using testing::windowPixels;

class X11ClippedCopyTest : public QObject {
    Q_OBJECT
public:
    explicit X11ClippedCopyTest(QString display) : display_(std::move(display)) {}

private slots:
    void everyFrameArrivesWhole_data();
    void everyFrameArrivesWhole();

private:
    QString display_;
};

void X11ClippedCopyTest::everyFrameArrivesWhole_data()
{
    QTest::addColumn<int>("weather");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("clipped");
    for (const bool clipped : {true, false})
        for (const qreal ratio : {1.0, 2.0})
            for (const WeatherKind weather : {WeatherKind::Snow, WeatherKind::Rain,
                                              WeatherKind::Cloudy, WeatherKind::Armageddon})
                QTest::addRow("%s, ratio %g, weather %d", clipped ? "one clipped copy" : "puts",
                              ratio, static_cast<int>(weather))
                    << static_cast<int>(weather) << ratio << clipped;
}

void X11ClippedCopyTest::everyFrameArrivesWhole()
{
    QFETCH(int, weather);
    QFETCH(qreal, ratio);
    QFETCH(bool, clipped);
    const SceneState scene{static_cast<WeatherKind>(weather), TimeOfDay::Evening};
    const QSize units(600, 400);
    PlainXWindow parent(display_, QSize(1200, 800));
    QVERIFY(parent.valid());
    FrameRecording frame;
    X11WindowPresenter::Options options;
    options.clippedCopy = clipped;
    const std::unique_ptr<X11WindowPresenter> presenter =
        X11WindowPresenter::create(frame, parent.id(), options);
    QVERIFY(presenter);
    presenter->setSize(units, ratio);
    QCOMPARE(presenter->usesClippedCopy(), clipped && !serverWithoutSharedMemory());

    DefaultRandomSource random(5);
    RasterSurface::State start, end;
    const QSize pixels = (QSizeF(units) * ratio).toSize();
    const auto settle = [&] {
        return QTest::qWaitFor(
            [&] {
                presenter->waitForServer();
                return !presenter->isSending() && presenter->isExposed();
            },
            5000);
    };
    for (int tick = 1; tick <= 12; ++tick) {
        frame.beginFrame(static_cast<float>(units.width()), static_cast<float>(units.height()));
        PaintFrame(scene, {frame, frame, random});
        start = end;
        end = FrameRenderer::stateAfter(frame, start);
        presenter->showFrame();
        QVERIFY(settle());
        QImage whole(pixels, QImage::Format_RGB32);
        whole.setDevicePixelRatio(ratio);
        whole.fill(Qt::magenta);
        FrameRenderer().render(frame, whole, whole.rect(), start);
        whole.setDevicePixelRatio(1);
        const QImage shown = windowPixels(presenter->window(), pixels);
        QVERIFY2(shown == whole, qPrintable(QString("tick %1").arg(tick)));
    }
    QCOMPARE(presenter->counts().presented, 12);
}

}  // namespace corvalen

int main(int argc, char** argv)
{
    return corvalen::testing::runOnOwnXServer<corvalen::X11ClippedCopyTest>(argc, argv, 1280,
                                                                             1024);
}

#include "x11_clipped_copy_test.moc"
