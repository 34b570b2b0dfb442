// The real program on a real X server: every command of the menu table by
// its shortcut and by mouse clicks on the menus, seen in screenshots.
#include "x_session.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <functional>

using corvalen::testing::XServer;

namespace {

constexpr QRgb kDaySky = qRgb(0, 255, 255);
constexpr QRgb kNightSky = qRgb(0, 0, 0);
constexpr QRgb kEveningSky = qRgb(255, 128, 0);

bool sameColour(QRgb a, QRgb b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); }

// The bounding box of the pixels of one colour.
QRect areaOf(const QImage& image, QRgb colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (sameColour(image.pixel(x, y), colour))
                box |= QRect(x, y, 1, 1);
    return box;
}

// What a frame of weather over the night sky shows.
struct NightWeather {
    bool white = false;     // snowflakes or cloud puffs
    bool bigWhite = false;  // a white 10 x 10 block: only a cloud puff is that large
    bool blue = false;      // raindrops
    bool red = false;       // meteors and the flame
};

NightWeather lookAt(const QImage& client)
{
    NightWeather seen;
    const QImage image = client.convertToFormat(QImage::Format_RGB32);
    QList<int> whiteRun(image.width(), 0);  // white pixels straight above, per column
    for (int y = 0; y < image.height(); ++y) {
        int rowRun = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            const bool white = r > 230 && g > 230 && b > 230;
            seen.white |= white;
            seen.blue |= b > 150 && r < 60 && g < 60;
            seen.red |= r > 200 && g < 60 && b < 60;
            whiteRun[x] = white ? whiteRun[x] + 1 : 0;
            rowRun = whiteRun[x] >= 10 ? rowRun + 1 : 0;
            seen.bigWhite |= rowRun >= 10;
        }
    }
    return seen;
}

struct Command {
    QString item;     // the menu item's caption
    QString menu;     // the bar entry it sits under; empty for a bar command
    int index;        // its place in that menu
    QString key;      // its shortcut, as xdotool names it
};

const Command kExit{"Exit", "File", 0, "ctrl+x"};
const Command kAbout{"About Corvalen", "File", 1, "F1"};
const Command kRain{"Rain", "Choose Weather", 0, "ctrl+r"};
const Command kSnow{"Snow", "Choose Weather", 1, "ctrl+s"};
const Command kClear{"Clear", "Choose Weather", 2, "ctrl+l"};
const Command kArma{"Armageddon! AAAGHH!!", "Choose Weather", 3, "ctrl+a"};
const Command kCloud{"Cloudy", "Choose Weather", 4, "ctrl+c"};
const Command kDay{"Day", "Choose Time", 0, "ctrl+d"};
const Command kNight{"Night", "Choose Time", 1, "ctrl+n"};
const Command kEvening{"Evening", "Choose Time", 2, "ctrl+e"};
const Command kRandom{"Choose Random Weather/Time", "", 3, ""};

const QStringList kBar = {"File", "Choose Weather", "Choose Time", "Choose Random Weather/Time"};
constexpr int kClientHeight = 200;

// One run of the program on its own X server.
class Session {
public:
    Session()
    {
        if (!x.started())
            return;
        program.setProcessEnvironment(x.environment());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(CORVALEN_PATH, {});
        if (!program.waitForStarted(10000))
            return;
        window = x.findWindow("Corvalen");
        if (window)
            x.run("xdotool", {"windowfocus", "--sync", QString::number(window)});
    }

    QImage shot() const { return x.screenshot(window); }

    // The client area is the bottom 200 rows as long as the height is not
    // changed; the menu bar sits above it.
    QImage client() const
    {
        const QImage whole = shot();
        return whole.copy(0, whole.height() - kClientHeight, whole.width(), kClientHeight);
    }

    bool press(const QString& key) const
    {
        return x.run("xdotool", {"key", "--clearmodifiers", key});
    }

    bool clickAt(int wx, int wy) const
    {
        return x.run("xdotool", {"mousemove", "--window", QString::number(window),
                                 QString::number(wx), QString::number(wy), "click", "1"});
    }

    // Opens the command's menu with the mouse and clicks its item.
    bool click(const Command& command) const
    {
        const int bar = static_cast<int>(kBar.indexOf(command.menu.isEmpty() ? command.item
                                                                             : command.menu));
        const QList<QPoint> titles = barTitleCentres();
        if (titles.size() != kBar.size())
            return false;
        if (!clickAt(titles[bar].x(), titles[bar].y()))
            return false;
        if (command.menu.isEmpty())
            return true;
        const QRect popup = popupGeometry();
        if (popup.isEmpty())
            return false;
        const int items = command.menu == "File" ? 2 : command.menu == "Choose Weather" ? 5 : 3;
        const int itemHeight = popup.height() / items;
        return x.run("xdotool", {"mousemove", QString::number(popup.center().x()),
                                 QString::number(popup.top() + itemHeight * command.index +
                                                 itemHeight / 2),
                                 "click", "1"});
    }

    // Waits until a screenshot of the client area passes the check.
    bool waitFor(const std::function<bool(const QImage&)>& check, int timeoutMs = 5000) const
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            const QImage image = client();
            if (!image.isNull() && check(image))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    static std::function<bool(const QImage&)> skyIs(QRgb colour)
    {
        return [colour](const QImage& image) {
            return sameColour(image.pixel(1, image.height() - 2), colour);
        };
    }

    XServer x;
    QProcess program;
    qulonglong window = 0;

private:
    // The centres of the menu bar's four titles, found as the clusters of
    // dark text pixels in the bar (the window must be wide enough for all).
    QList<QPoint> barTitleCentres() const
    {
        const QImage whole = shot().convertToFormat(QImage::Format_RGB32);
        const int barHeight = whole.height() - kClientHeight;
        if (barHeight <= 0)
            return {};
        QList<QPoint> centres;
        int start = -1, lastDark = -100;
        for (int x = 0; x < whole.width(); ++x) {
            bool dark = false;
            for (int y = 0; y < barHeight; ++y)
                dark |= qGray(whole.pixel(x, y)) < 110;
            if (!dark)
                continue;
            if (x - lastDark > 10) {  // wider than a word space: a new title
                if (start >= 0)
                    centres.append(QPoint((start + lastDark) / 2, barHeight / 2));
                start = x;
            }
            lastDark = x;
        }
        if (start >= 0)
            centres.append(QPoint((start + lastDark) / 2, barHeight / 2));
        return centres;
    }

    // The open drop-down menu: the program's visible window that is not the main one.
    QRect popupGeometry() const
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            QByteArray ids;
            x.run("xdotool", {"search", "--onlyvisible", "--class", "corvalen"}, &ids);
            for (const QByteArray& id : ids.trimmed().split('\n')) {
                if (id.isEmpty() || id.toULongLong() == window)
                    continue;
                QByteArray shell;
                x.run("xdotool", {"getwindowgeometry", "--shell", QString(id)}, &shell);
                QMap<QString, int> g;
                for (const QByteArray& line : shell.split('\n')) {
                    const QList<QByteArray> kv = line.split('=');
                    if (kv.size() == 2)
                        g[QString(kv[0])] = kv[1].toInt();
                }
                if (g.value("WIDTH") > 0)
                    return {g["X"], g["Y"], g["WIDTH"], g["HEIGHT"]};
            }
            QThread::msleep(20);
        }
        return {};
    }
};

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void everyCommand_data();
    void everyCommand();
    void clientAreaIsDesignedSize();
    void cannotStart_data();
    void cannotStart();
};

void EndToEndTest::everyCommand_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("shortcuts") << false;
    QTest::newRow("menu clicks") << true;
}

void EndToEndTest::everyCommand()
{
    QFETCH(bool, byMouse);
    Session s;
    QVERIFY2(s.x.started(), "Xvfb did not start");
    QVERIFY2(s.window != 0, "no visible window titled Corvalen");
    if (byMouse) {
        // Wide enough for every title of the menu bar; the height stays.
        const QImage first = s.shot();
        QVERIFY(s.x.run("xdotool", {"windowsize", QString::number(s.window), "800",
                                    QString::number(first.height())}));
        QTRY_COMPARE_WITH_TIMEOUT(s.shot().width(), 800, 5000);
    }
    auto run = [&](const Command& c) { return byMouse ? s.click(c) : s.press(c.key); };

    // The weathers over the night sky, each told by what it draws.
    QVERIFY(run(kNight));
    QVERIFY(run(kClear));
    QVERIFY2(s.waitFor([](const QImage& i) {
                 const NightWeather w = lookAt(i);
                 return Session::skyIs(kNightSky)(i) && !w.white && !w.blue && !w.red;
             }),
             "Clear at night did not show the bare night sky");
    QVERIFY(run(kRain));
    QVERIFY2(s.waitFor([](const QImage& i) { return lookAt(i).blue; }), "Rain showed no drops");
    // At the designed width a flake (radius 4.18) holds no white 10 x 10
    // block and a cloud puff (radius 8) does; on the wider window of the
    // mouse run flakes grow with the width, so there the order of the
    // commands tells them apart: no white before snow, none before cloudy.
    const bool designedWidth = !byMouse;
    QVERIFY(run(kSnow));
    QVERIFY2(s.waitFor([designedWidth](const QImage& i) {
                 const NightWeather w = lookAt(i);
                 return w.white && !w.blue && !(designedWidth && w.bigWhite);
             }),
             "Snow showed no flakes");
    QVERIFY(run(kArma));
    QVERIFY2(s.waitFor([](const QImage& i) { return lookAt(i).red && !lookAt(i).white; }),
             "Armageddon showed no flame");
    QVERIFY(run(kCloud));
    QVERIFY2(s.waitFor([designedWidth](const QImage& i) {
                 const NightWeather w = lookAt(i);
                 return w.white && !w.red && (!designedWidth || w.bigWhite);
             }),
             "Cloudy showed no puffs");

    // The times of day, each told by the colour of its sky.
    QVERIFY(run(kClear));
    QVERIFY(run(kDay));
    QVERIFY2(s.waitFor(Session::skyIs(kDaySky)), "Day did not show the day sky");
    QVERIFY(run(kEvening));
    QVERIFY2(s.waitFor(Session::skyIs(kEveningSky)), "Evening did not show the evening sky");
    QVERIFY(run(kNight));
    QVERIFY2(s.waitFor(Session::skyIs(kNightSky)), "Night did not show the night sky");

    if (byMouse) {
        // Night comes up for two in five random picks: twenty picks in a row
        // that all keep it are too unlikely to happen.
        bool changed = false;
        for (int i = 0; i < 20 && !changed; ++i) {
            QVERIFY(s.click(kRandom));
            changed = s.waitFor([](const QImage& img) { return !Session::skyIs(kNightSky)(img); },
                                300);
        }
        QVERIFY2(changed, "Choose Random Weather/Time never changed the night sky");
    }

    // About opens a box over the window; Return closes it.
    QVERIFY(run(kAbout));
    QVERIFY2(s.x.findWindow("About Corvalen", 5000) != 0, "no About box");
    QVERIFY(s.press("Return"));
    QTRY_VERIFY_WITH_TIMEOUT(s.x.findWindow("About Corvalen", 100) == 0, 5000);
    // With no window manager on the test server, focus does not return by itself.
    QVERIFY(s.x.run("xdotool", {"windowfocus", "--sync", QString::number(s.window)}));
    QCOMPARE(s.program.state(), QProcess::Running);

    // Exit ends the program at once with status 0, also while cloudy.
    QVERIFY(run(kCloud));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(run(kExit));
    QVERIFY2(s.program.waitForFinished(5000), "Exit did not end the program");
    const qint64 took = clock.elapsed();
    QCOMPARE(s.program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(s.program.exitCode(), 0);
    QVERIFY2(took < 1000, qPrintable(QString("the program took %1 ms to end").arg(took)));
}

void EndToEndTest::clientAreaIsDesignedSize()
{
    Session s;
    QVERIFY2(s.window != 0, "no visible window titled Corvalen");
    QVERIFY(s.press("ctrl+l"));
    QVERIFY(s.press("ctrl+d"));
    QVERIFY(s.waitFor(Session::skyIs(kDaySky)));
    // The whole window: the day sky covers exactly the client area.
    QCOMPARE(areaOf(s.shot(), kDaySky).size(), QSize(209, 200));
    QVERIFY(s.press("ctrl+x"));
    QVERIFY(s.program.waitForFinished(5000));
    QCOMPARE(s.program.exitCode(), 0);
}

void EndToEndTest::cannotStart_data()
{
    QTest::addColumn<QStringList>("environment");  // NAME=value, or NAME alone to remove it
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const QStringList noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    QTest::newRow("no display") << noDisplay << QStringList() << 1
                                << "corvalen: no display to open";
    QTest::newRow("display that does not answer")
        << QStringList{"DISPLAY=:9999", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"} << QStringList()
        << 1 << "corvalen: cannot open a window";
    QTest::newRow("unknown platform")
        << QStringList{"QT_QPA_PLATFORM=nosuchplatform"} << QStringList() << 1
        << "corvalen: cannot open a window";
    QTest::newRow("an argument") << QStringList() << QStringList{"--help"} << 2
                                 << "corvalen: takes no command-line arguments";
}

void EndToEndTest::cannotStart()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : environment) {
        const qsizetype equals = entry.indexOf('=');
        if (equals < 0)
            env.remove(entry);
        else
            env.insert(entry.left(equals), entry.mid(equals + 1));
    }
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(CORVALEN_PATH, arguments);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);  // no abort, no crash
    QCOMPARE(program.exitCode(), status);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError()).trimmed();
    QVERIFY2(err.startsWith(message), qPrintable(err));
    QVERIFY2(!err.contains('\n'), qPrintable(err));  // one line
}

QTEST_GUILESS_MAIN(EndToEndTest)
#include "end_to_end_test.moc"
