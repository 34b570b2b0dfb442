// The sky's own X window on a real X server the test starts: after every
// frame, expose, resize and pixel-ratio change, the window's pixels read
// back from the server equal the same frame repainted whole. Run as it is
// and on a server without MIT-SHM (CORVALEN_TEST_NO_MIT_SHM set), as a
// remote display would be.
#include "allocation_counter.h"
#include "frame_recording.h"
#include "frame_renderer.h"
#include "paint_frame.h"
#include "plain_x_window.h"
#include "random_source.h"
#include "toolkit_x_connection.h"
#include "x11_sky_widget.h"
#include "x11_window_presenter.h"
#include "x11_transport.h"
#include "x_test_main.h"

#include <xcb/xcb.h>

#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <memory>

namespace corvalen {

using testing::PlainXWindow;
using testing::serverWithoutSharedMemory;
using testing::ToolkitErrorWatch;
using testing::windowPixels;

namespace {

// The presenter on a plain X window the test makes, frames painted as the
// frame loop paints them, and the same frames repainted whole to compare.
struct Rig {
    explicit Rig(const QString& display, X11WindowPresenter::Options options = {})
        : parent(display, QSize(700, 500))
    {
        presenter = X11WindowPresenter::create(frame, parent.id(), options);
        if (presenter)
            presenter->setExposureListener([this] { ++exposureCalls; });
    }

    void tick(const SceneState& scene)
    {
        const QSize units = presenter->frameSize();
        frame.beginFrame(static_cast<float>(units.width()), static_cast<float>(units.height()));
        PaintFrame(scene, {frame, frame, random});
        start = end;
        end = FrameRenderer::stateAfter(frame, start);
        presenter->showFrame();
    }

    QSize pixels() const
    {
        return (QSizeF(presenter->frameSize()) * presenter->devicePixelRatio()).toSize();
    }

    // Once the server has read all it was sent.
    bool settle() const
    {
        // The round trip reads the server's "done" too, which the presenter
        // would otherwise read at its next frame.
        return QTest::qWaitFor(
            [this] {
                presenter->waitForServer();
                return !presenter->isSending();
            },
            5000);
    }

    QImage shown() const
    {
        // The parent is mapped on the test's own connection: the server may
        // not have done it yet when the toolkit's asks for the pixels.
        if (!settle() || !QTest::qWaitFor([this] { return presenter->isExposed(); }, 5000))
            return {};
        presenter->waitForServer();
        return windowPixels(presenter->window(), pixels());
    }

    // The last frame drawn whole into a fresh image.
    QImage wholeFrame() const
    {
        QImage image(pixels(), QImage::Format_RGB32);
        image.setDevicePixelRatio(presenter->devicePixelRatio());
        image.fill(Qt::magenta);
        FrameRenderer().render(frame, image, image.rect(), start);
        image.setDevicePixelRatio(1);
        return image;
    }

    PlainXWindow parent;
    FrameRecording frame;
    DefaultRandomSource random{11};
    RasterSurface::State start;
    RasterSurface::State end;
    std::unique_ptr<X11WindowPresenter> presenter;
    int exposureCalls = 0;
};

}  // namespace

class X11WindowPresenterTest : public QObject {
    Q_OBJECT
public:
    explicit X11WindowPresenterTest(QString display) : display_(std::move(display)) {}

private slots:
    void initTestCase();
    void cleanup();
    void windowHoldsTheWholeFrame_data();
    void windowHoldsTheWholeFrame();
    void sharedMemoryWhereTheServerOffersIt();
    void aFrameWaitsWhileTheServerReads();
    void aClearSkySendsNothingAfterItsFirstFrame();
    void aStillSkyIsRepairedWithNoFurtherTick_data();
    void aStillSkyIsRepairedWithNoFurtherTick();
    void aPutTheServerRefusesHoldsNoFrameBack();
    void steadyFramesAllocateNothing_data();
    void steadyFramesAllocateNothing();
    void inAWindowThatRedirectsItsChildrenItFollowsEveryResize();
    void coveredEntirelyItIsNotExposed();
    void hiddenWithAWindowItLiesInItIsNotExposed();
    void aWindowDestroyedUnderItStopsTheSky();
    void clientAreaFollowsItsWidget();

private:
    QString display_;
    std::unique_ptr<ToolkitErrorWatch> errors_;
};

void X11WindowPresenterTest::initTestCase() { errors_ = std::make_unique<ToolkitErrorWatch>(); }

void X11WindowPresenterTest::cleanup()
{
    // An error on the sky's window must never reach the toolkit's handler.
    QCOMPARE(errors_->errorsSoFar(), 0);
}

// clang-format off
void X11WindowPresenterTest::windowHoldsTheWholeFrame_data()
{
    QTest::addColumn<int>("weather");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<Transport>("transport");
    const std::pair<const char*, Transport> transports[] = {
        {"shared", Transport::Shared},
        {"unshared", Transport::Unshared},
        {"unshared, small requests", Transport::UnsharedSmallRequests}};
    for (const auto& [name, transport] : transports)
        for (const qreal ratio : {1.0, 2.0})
            for (int w = 0; w < kWeatherKinds; ++w)
                QTest::addRow("%s, ratio %g, weather %d", name, ratio, w) << w << ratio << transport;
}
// clang-format on

void X11WindowPresenterTest::windowHoldsTheWholeFrame()
{
    QFETCH(int, weather);
    QFETCH(qreal, ratio);
    QFETCH(Transport, transport);
    Rig rig(display_, optionsFor(transport));
    QVERIFY(rig.parent.valid());
    QVERIFY(rig.presenter);
    const SceneState scene{static_cast<WeatherKind>(weather), TimeOfDay::Night};
    rig.presenter->setSize(QSize(209, 200), ratio);
    for (int tick = 1; tick <= 24; ++tick) {
        if (tick == 7) {
            // A window over part of the sky, then gone: the server leaves
            // its colour there and asks for the area again.
            {
                PlainXWindow cover(display_, QSize(120, 90));
                QVERIFY(cover.valid());
                QVERIFY(cover.destroy());
            }
            const QImage uncovered = windowPixels(rig.presenter->window(), rig.pixels());
            QVERIFY(!uncovered.isNull());
            QVERIFY2(uncovered != rig.wholeFrame(),
                     "the cover left the sky as it was: nothing to expose");
            QTRY_COMPARE(rig.shown(), rig.wholeFrame());
        }
        if (tick == 13 || tick == 19) {
            // A resize shows the same frame at the new size.
            rig.presenter->setSize(tick == 13 ? QSize(300, 150) : QSize(120, 180), ratio);
            QCOMPARE(rig.shown(), rig.wholeFrame());
        }
        rig.tick(scene);
        QCOMPARE(rig.shown(), rig.wholeFrame());
    }
    QCOMPARE(rig.presenter->counts().ticks, 24);
    QCOMPARE(rig.presenter->counts().presented, 24);
}

void X11WindowPresenterTest::sharedMemoryWhereTheServerOffersIt()
{
    Rig rig(display_);
    QVERIFY(rig.presenter);
    rig.presenter->setSize(QSize(209, 200), 1);
    QCOMPARE(rig.presenter->usesSharedMemory(), !serverWithoutSharedMemory());
    Rig unshared(display_, optionsFor(Transport::Unshared));
    unshared.presenter->setSize(QSize(209, 200), 1);
    QVERIFY(!unshared.presenter->usesSharedMemory());
}

void X11WindowPresenterTest::aFrameWaitsWhileTheServerReads()
{
    Rig rig(display_);
    QVERIFY(rig.presenter);
    rig.presenter->setSize(QSize(209, 200), 1);
    const SceneState rain{WeatherKind::Rain, TimeOfDay::Day};
    rig.tick(rain);
    QVERIFY(rig.settle());
    // Three ticks while the server serves only another client: the first
    // is sent, and until the server says it has read it the image is not
    // written again; of the two that come meanwhile only the newest is
    // drawn, over the first, which it must replace entirely.
    // (Without shared memory nothing waits, and the frames' pixels would
    // fill the socket while the server does not read it.)
    const bool shared = rig.presenter->usesSharedMemory();
    xcb_connection_t* other = testing::toolkitConnection();
    if (shared) {
        xcb_grab_server(other);
        std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    }
    for (int tick = 0; tick < 3; ++tick)
        rig.tick(rain);
    const bool sending = rig.presenter->isSending();
    const long long presented = rig.presenter->counts().presented;
    xcb_ungrab_server(other);
    xcb_flush(other);
    QCOMPARE(sending, shared);
    QCOMPARE(presented, shared ? 2 : 4);
    QCOMPARE(rig.shown(), rig.wholeFrame());
    const FrameCounts counts = rig.presenter->counts();
    QCOMPARE(counts.ticks, 4);
    QCOMPARE(counts.presented, shared ? 3 : 4);
    QCOMPARE(counts.rendered, counts.presented);
}

void X11WindowPresenterTest::aClearSkySendsNothingAfterItsFirstFrame()
{
    Rig rig(display_);
    QVERIFY(rig.presenter);
    rig.presenter->setSize(QSize(209, 200), 1);
    for (int tick = 0; tick < 10; ++tick) {
        rig.tick({WeatherKind::Clear, TimeOfDay::Evening});
        QVERIFY(rig.settle());
    }
    QCOMPARE(rig.presenter->counts().rendered, 1);
    QCOMPARE(rig.presenter->counts().presented, 10);
    QCOMPARE(rig.shown(), rig.wholeFrame());
}

// clang-format off
void X11WindowPresenterTest::aStillSkyIsRepairedWithNoFurtherTick_data()
{
    QTest::addColumn<int>("weather");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<Transport>("transport");
    for (const Transport transport : {Transport::Shared, Transport::Unshared}) {
        QTest::addRow("clear sky after its one frame, %s", nameOf(transport))
            << int(WeatherKind::Clear) << 1 << transport;
        QTest::addRow("rain whose ticks stopped, %s", nameOf(transport))
            << int(WeatherKind::Rain) << 6 << transport;
    }
}
// clang-format on

void X11WindowPresenterTest::aStillSkyIsRepairedWithNoFurtherTick()
{
    // Between frames the presenter does not read its connection at every
    // tick; once the ticks have stopped (a still sky, a paused loop) it must
    // listen to the server again, or an area uncovered then stays broken
    // until a tick that may never come.
    QFETCH(int, weather);
    QFETCH(int, ticks);
    QFETCH(Transport, transport);
    Rig rig(display_, optionsFor(transport));
    QVERIFY(rig.presenter);
    rig.presenter->setSize(QSize(209, 200), 1);
    const SceneState scene{static_cast<WeatherKind>(weather), TimeOfDay::Day};
    for (int tick = 0; tick < ticks; ++tick) {
        rig.tick(scene);
        QTest::qWait(10);
    }
    QVERIFY(rig.settle());
    QTRY_VERIFY(rig.presenter->isExposed());
    // Still for longer than the presenter's look for stopped frames takes.
    QTest::qWait(1000);
    {
        PlainXWindow cover(display_, QSize(120, 90));
        QVERIFY(cover.valid());
        QVERIFY(cover.destroy());
    }
    const auto pixels = [&rig] { return windowPixels(rig.presenter->window(), rig.pixels()); };
    QVERIFY2(pixels() != rig.wholeFrame(), "the cover left the sky as it was: nothing to repair");
    // Only the event loop runs: no tick, and nothing the test asks of the
    // presenter reads its connection for it.
    QVERIFY2(QTest::qWaitFor([&] { return pixels() == rig.wholeFrame(); }, 10000),
             "the uncovered area was not drawn again without a tick");
    QCOMPARE(rig.presenter->counts().ticks, ticks);
}

void X11WindowPresenterTest::aPutTheServerRefusesHoldsNoFrameBack()
{
    if (serverWithoutSharedMemory())
        QSKIP("only shared-memory puts are waited for");
    Rig rig(display_);
    QVERIFY(rig.presenter);
    rig.presenter->setSize(QSize(209, 200), 1);
    const SceneState rain{WeatherKind::Rain, TimeOfDay::Day};
    rig.tick(rain);
    QVERIFY(rig.settle());
    // Another client frees what the puts draw with: the server refuses them
    // and says nothing of having read the image. Each refusal ends the wait
    // by the next frame, so every frame is still drawn and sent.
    QVERIFY(rig.parent.freeGraphicsContext(rig.presenter->graphicsContext()));
    for (int tick = 0; tick < 3; ++tick) {
        rig.tick(rain);
        rig.presenter->waitForServer();  // the refusal has come back
        QCOMPARE(errors_->errorsSoFar(), 0);
    }
    rig.tick(rain);
    QCOMPARE(rig.presenter->counts().ticks, 5);
    QCOMPARE(rig.presenter->counts().presented, 5);
}

void X11WindowPresenterTest::steadyFramesAllocateNothing_data()
{
    QTest::addColumn<Transport>("transport");
    QTest::newRow("shared") << Transport::Shared;
    QTest::newRow("unshared, small requests") << Transport::UnsharedSmallRequests;
}

void X11WindowPresenterTest::steadyFramesAllocateNothing()
{
    QFETCH(Transport, transport);
    Rig rig(display_, optionsFor(transport));
    QVERIFY(rig.presenter);
    rig.presenter->setSize(QSize(209, 200), 1);
    const SceneState snow{WeatherKind::Snow, TimeOfDay::Night};
    rig.tick(snow);
    QVERIFY(rig.settle());
    // Painting the frame, drawing and sending it, and the server's answer,
    // frames coming as the weather's timer sends them.
    for (int warm = 0; warm < 2; ++warm) {
        rig.tick(snow);
        QTest::qWait(10);
    }
    const std::size_t before = testing::allocationsSoFar();
    for (int tick = 0; tick < 20; ++tick) {
        rig.tick(snow);
        QTest::qWait(10);
    }
    QCOMPARE(testing::allocationsSoFar() - before, std::size_t{0});
    // And the frames reached the window.
    QCOMPARE(rig.shown(), rig.wholeFrame());
}

void X11WindowPresenterTest::inAWindowThatRedirectsItsChildrenItFollowsEveryResize()
{
    // A saver's or another program's window whose owner takes over its
    // children's maps and resizes, and answers none: the sky's window must
    // still be shown and follow the sizes it is given, down to a pixel.
    Rig rig(display_);
    QVERIFY(rig.parent.redirectChildren());
    rig.presenter = X11WindowPresenter::create(rig.frame, rig.parent.id());
    QVERIFY(rig.presenter);
    rig.presenter->setExposureListener([&rig] { ++rig.exposureCalls; });
    const SceneState rain{WeatherKind::Rain, TimeOfDay::Night};
    for (const QSize size :
         {QSize(64, 48), QSize(1, 1), QSize(40, 1), QSize(1, 30), QSize(64, 48)}) {
        QVERIFY(rig.parent.resize(size));
        rig.presenter->setSize(size, 1);
        rig.tick(rain);
        QTRY_VERIFY(rig.presenter->isExposed());
        QCOMPARE(rig.shown(), rig.wholeFrame());
    }
}

void X11WindowPresenterTest::coveredEntirelyItIsNotExposed()
{
    Rig rig(display_);
    QVERIFY(rig.presenter);
    rig.presenter->setSize(QSize(209, 200), 1);
    QTRY_VERIFY(rig.presenter->isExposed());
    {
        PlainXWindow cover(display_, QSize(300, 300));
        QVERIFY(cover.valid());
        const int calls = rig.exposureCalls;
        QTRY_VERIFY(!rig.presenter->isExposed());
        QVERIFY(rig.exposureCalls > calls);
    }
    QTRY_VERIFY(rig.presenter->isExposed());
}

void X11WindowPresenterTest::hiddenWithAWindowItLiesInItIsNotExposed()
{
    // A preview in a settings dialog: the sky's parent moves into another
    // window after the sky was made.
    PlainXWindow dialog(display_, QSize(800, 600));
    QVERIFY(dialog.valid());
    Rig rig(display_);
    QVERIFY(rig.presenter);
    rig.presenter->setSize(QSize(209, 200), 1);
    QVERIFY(rig.parent.reparentInto(dialog.id()));
    QVERIFY(rig.parent.setMapped(true));  // X unmaps a window it moves
    QTRY_VERIFY(rig.presenter->isExposed());

    const int calls = rig.exposureCalls;
    QVERIFY(dialog.setMapped(false));  // minimised
    QTRY_VERIFY(!rig.presenter->isExposed());
    QVERIFY(rig.exposureCalls > calls);
    QVERIFY(dialog.setMapped(true));
    QTRY_VERIFY(rig.presenter->isExposed());

    // Its own parent hidden, and shown again.
    QVERIFY(rig.parent.setMapped(false));
    QTRY_VERIFY(!rig.presenter->isExposed());
    QVERIFY(rig.parent.setMapped(true));
    QTRY_VERIFY(rig.presenter->isExposed());

    // Out of the dialog, the sky no longer hangs on it.
    QVERIFY(rig.parent.reparentInto(0));
    QVERIFY(rig.parent.setMapped(true));
    QTRY_VERIFY(rig.presenter->isExposed());
    QVERIFY(dialog.setMapped(false));
    rig.presenter->waitForServer();
    QVERIFY(rig.presenter->isExposed());
    QCOMPARE(errors_->errorsSoFar(), 0);
}

void X11WindowPresenterTest::aWindowDestroyedUnderItStopsTheSky()
{
    Rig rig(display_);
    QVERIFY(rig.presenter);
    rig.presenter->setSize(QSize(209, 200), 2);
    const SceneState snow{WeatherKind::Snow, TimeOfDay::Day};
    rig.tick(snow);
    QVERIFY(rig.settle());
    QTRY_VERIFY(rig.presenter->isExposed());
    const int calls = rig.exposureCalls;
    QVERIFY(rig.parent.destroy());
    // Frames sent before the news arrives go to a window that is gone.
    for (int tick = 0; tick < 3; ++tick)
        rig.tick(snow);
    QTRY_VERIFY(!rig.presenter->isExposed());
    QVERIFY(rig.exposureCalls > calls);
    // Later frames, exposes and resizes are no trouble either.
    rig.presenter->setSize(QSize(300, 100), 1);
    rig.tick(snow);
    QCOMPARE(errors_->errorsSoFar(), 0);
    QVERIFY(!rig.presenter->isExposed());
    QCOMPARE(rig.presenter->counts().ticks, 5);
}

void X11WindowPresenterTest::clientAreaFollowsItsWidget()
{
    // As Form1 has it: a top-level window with the client area in it.
    FrameRecording frame;
    QWidget top;
    X11SkyWidget sky(frame, &top);
    top.resize(209, 213);
    sky.setGeometry(0, 13, 209, 200);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    QVERIFY(sky.presenter());
    QTRY_VERIFY(sky.isExposed());
    DefaultRandomSource random{3};
    const SceneState scene{WeatherKind::Armageddon, TimeOfDay::Evening};
    RasterSurface::State start;
    RasterSurface::State end;
    auto tick = [&] {
        frame.beginFrame(static_cast<float>(sky.width()), static_cast<float>(sky.height()));
        PaintFrame(scene, {frame, frame, random});
        start = end;
        end = FrameRenderer::stateAfter(frame, start);
        sky.showFrame();
    };
    auto matches = [&] {
        X11WindowPresenter& presenter = *sky.presenter();
        const qreal ratio = sky.devicePixelRatioF();
        const QSize pixels = (QSizeF(sky.size()) * ratio).toSize();
        // The toolkit's resize of the top-level first, then whatever it
        // exposed of the sky's window, on the sky's own connection.
        xcb_connection_t* toolkit = testing::toolkitConnection();
        std::free(xcb_get_input_focus_reply(toolkit, xcb_get_input_focus(toolkit), nullptr));
        if (!QTest::qWaitFor(
                [&] {
                    presenter.waitForServer();
                    return !presenter.isSending();
                },
                5000))
            return false;
        QImage whole(pixels, QImage::Format_RGB32);
        whole.setDevicePixelRatio(ratio);
        FrameRenderer().render(frame, whole, whole.rect(), start);
        whole.setDevicePixelRatio(1);
        return presenter.frameSize() == sky.size() &&
               windowPixels(presenter.window(), pixels) == whole;
    };
    for (int n = 0; n < 5; ++n) {
        tick();
        QVERIFY(matches());
    }
    top.resize(400, 313);
    sky.setGeometry(0, 13, 400, 300);
    QVERIFY(matches());
    tick();
    QVERIFY(matches());
    // Hidden, as when minimised: nobody sees it.
    top.hide();
    QTRY_VERIFY(!sky.isExposed());
}

}  // namespace corvalen

int main(int argc, char** argv)
{
    return corvalen::testing::runOnOwnXServer<corvalen::X11WindowPresenterTest>(argc, argv, 1280, 1024);
}

#include "x11_window_presenter_test.moc"
