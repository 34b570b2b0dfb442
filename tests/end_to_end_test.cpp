// The real program on a real X server: the window, its client area, the
// time-of-day shortcuts and Ctrl+X, through xdotool and screenshots.
#include "x_session.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtTest>

using corvalen::testing::XServer;

namespace {

constexpr QRgb kDaySky = qRgb(0, 255, 255);
constexpr QRgb kNightSky = qRgb(0, 0, 0);
constexpr QRgb kEveningSky = qRgb(255, 128, 0);

// The bounding box of the pixels of one colour.
QRect areaOf(const QImage& image, QRgb colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void shortcutsTurnTheSkyAndCtrlXEndsTheProgram();

private:
    // Presses a key and waits (a few frames at most) until the client area's
    // bottom-left pixel shows the colour.
    bool pressAndSee(const XServer& x, qulonglong window, const QString& key, QRgb colour,
                     QImage* shot = nullptr);
};

bool EndToEndTest::pressAndSee(const XServer& x, qulonglong window, const QString& key,
                               QRgb colour, QImage* shot)
{
    if (!x.run("xdotool", {"key", "--clearmodifiers", key}))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        const QImage image = x.screenshot(window);
        if (!image.isNull() &&
            (image.pixel(2, image.height() - 3) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
            if (shot)
                *shot = image;
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

void EndToEndTest::shortcutsTurnTheSkyAndCtrlXEndsTheProgram()
{
    XServer x;
    QVERIFY2(x.started(), "Xvfb did not start");

    QProcess corvalen;
    corvalen.setProcessEnvironment(x.environment());
    corvalen.setProcessChannelMode(QProcess::ForwardedChannels);
    corvalen.start(CORVALEN_PATH, {});
    QVERIFY(corvalen.waitForStarted(10000));

    const qulonglong window = x.findWindow("Corvalen");
    QVERIFY2(window != 0, "no visible window titled Corvalen");
    QVERIFY(x.run("xdotool", {"windowfocus", "--sync", QString::number(window)}));

    // Clear weather in the day: the client area is the day sky and the sun.
    QVERIFY(x.run("xdotool", {"key", "--clearmodifiers", "ctrl+l"}));
    QImage day;
    QVERIFY2(pressAndSee(x, window, "ctrl+d", kDaySky, &day), "Ctrl+D did not show the day");
    QCOMPARE(areaOf(day, kDaySky).size(), QSize(209, 200));

    QVERIFY2(pressAndSee(x, window, "ctrl+n", kNightSky), "Ctrl+N did not show the night");
    QVERIFY2(pressAndSee(x, window, "ctrl+e", kEveningSky), "Ctrl+E did not show the evening");
    QVERIFY2(pressAndSee(x, window, "ctrl+d", kDaySky), "Ctrl+D did not bring the day back");

    QElapsedTimer clock;
    clock.start();
    QVERIFY(x.run("xdotool", {"key", "--clearmodifiers", "ctrl+x"}));
    QVERIFY2(corvalen.waitForFinished(5000), "Ctrl+X did not end the program");
    const qint64 took = clock.elapsed();
    QCOMPARE(corvalen.exitStatus(), QProcess::NormalExit);
    QCOMPARE(corvalen.exitCode(), 0);
    QVERIFY2(took < 1000, qPrintable(QString("the program took %1 ms to end").arg(took)));
}

QTEST_GUILESS_MAIN(EndToEndTest)
#include "end_to_end_test.moc"
