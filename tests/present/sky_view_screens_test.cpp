// The view on Qt's offscreen platform, with two screens of pixel ratios 1
// and 2: what it shows after a resize or a move to the other screen between
// ticks is the last frame drawn afresh at the new size and ratio.
#include "frame_recording.h"
#include "frame_renderer.h"
#include "sky_view.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryFile>
#include <QWindow>
#include <QtTest>

using namespace corvalen;

namespace {

// A frame a resize or ratio change shows plainly: a disc with an
// antialiased edge on a sky that must reach every corner.
void recordFrame(FrameRecording& frame)
{
    frame.beginFrame(120, 90);
    frame.cls();
    frame.setBackColor(rgb(0, 255, 255));
    frame.setFillStyle(kFillSolid);
    frame.setFillColor(rgb(255, 255, 0));
    frame.circle(40.3f, 30.6f, 12.2f, rgb(255, 255, 0));
    frame.line(5, 80, 115.5f, 7.25f, rgb(255, 0, 0));
}

// What the view must show: the frame rendered straight into an image of its
// size in pixels.
QImage expectedPicture(const FrameRecording& frame, QSize size, qreal ratio)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    FrameRenderer().render(frame, image);
    return image;
}

QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

// The offscreen platform's window buffers stay at one pixel per unit on its
// screen of twice the density, so the picture is taken by a grab, which
// draws the recording afresh at the view's size and ratio. (The window
// buffer itself is checked in sky_view_tests, at QT_SCALE_FACTOR=2.)
QImage shownPicture(SkyView& view)
{
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class SkyViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void redrawsAfterAResizeBetweenTicks_data();
    void redrawsAfterAResizeBetweenTicks();
    void redrawsAtTheNewPixelRatioOnAnotherScreen();
};

void SkyViewTest::initTestCase()
{
    QVERIFY(screenNamed("single"));
    QVERIFY(screenNamed("double"));
    QCOMPARE(screenNamed("single")->devicePixelRatio(), 1.0);
    QCOMPARE(screenNamed("double")->devicePixelRatio(), 2.0);
}

// clang-format off
void SkyViewTest::redrawsAfterAResizeBetweenTicks_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("before");
    QTest::addColumn<QSize>("after");
    for (const char* screen : {"single", "double"}) {
        const QByteArray at = QByteArray(" at ") + screen + " density";
        QTest::newRow("larger" + at) << screen << QSize(120, 90) << QSize(209, 200);
        QTest::newRow("smaller" + at) << screen << QSize(209, 200) << QSize(64, 50);
        QTest::newRow("wider, lower" + at) << screen << QSize(100, 100) << QSize(300, 40);
    }
}
// clang-format on

void SkyViewTest::redrawsAfterAResizeBetweenTicks()
{
    QFETCH(QString, screen);
    QFETCH(QSize, before);
    QFETCH(QSize, after);
    FrameRecording frame;
    recordFrame(frame);
    SkyView view(frame);
    view.resize(before);
    view.show();
    view.windowHandle()->setScreen(screenNamed(screen));
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const qreal ratio = screenNamed(screen)->devicePixelRatio();
    QTRY_COMPARE(view.devicePixelRatioF(), ratio);
    view.showFrame();
    QTRY_COMPARE(view.counts().presented, 1);
    QCOMPARE(shownPicture(view), expectedPicture(frame, before, ratio));
    const FrameCounts counts = view.counts();

    view.resize(after);  // no tick: the same recording, drawn at the new size
    QTRY_COMPARE(shownPicture(view), expectedPicture(frame, after, ratio));
    QCOMPARE(view.counts().ticks, counts.ticks);
    QCOMPARE(view.counts().presented, counts.presented);
}

void SkyViewTest::redrawsAtTheNewPixelRatioOnAnotherScreen()
{
    FrameRecording frame;
    recordFrame(frame);
    SkyView view(frame);
    view.resize(150, 100);
    view.show();
    view.windowHandle()->setScreen(screenNamed("single"));
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.showFrame();
    QTRY_COMPARE(shownPicture(view), expectedPicture(frame, view.size(), 1));

    view.windowHandle()->setScreen(screenNamed("double"));
    QTRY_COMPARE(view.devicePixelRatioF(), 2.0);
    QTRY_COMPARE(shownPicture(view), expectedPicture(frame, view.size(), 2));

    view.windowHandle()->setScreen(screenNamed("single"));
    QTRY_COMPARE(view.devicePixelRatioF(), 1.0);
    QTRY_COMPARE(shownPicture(view), expectedPicture(frame, view.size(), 1));
}

// Two offscreen screens side by side, the second of twice the pixel density.
int main(int argc, char** argv)
{
    QTemporaryFile screens;
    if (!screens.open())
        qFatal("cannot write the offscreen screens' configuration");
    screens.write(R"({"screens": [
        {"name": "single", "x": 0, "y": 0, "width": 800, "height": 600,
         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "double", "x": 800, "y": 0, "width": 800, "height": 600,
         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2}]})");
    screens.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    SkyViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "sky_view_screens_test.moc"
