// The real program on a real X server: every command of the menu table by
// its shortcut and by mouse clicks on the menus at the window's starting
// size, and the keyboard's way along the bar, seen in screenshots.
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
    QString item;  // the menu item's caption
    QString menu;  // the bar entry it sits under; empty for a bar command
    int index;     // its place in that menu
    QString key;   // its shortcut, as xdotool names it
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
        const int bar =
            static_cast<int>(kBar.indexOf(command.menu.isEmpty() ? command.item : command.menu));
        const QList<QRect> titles = barTitles();
        if (titles.size() != kBar.size())
            return false;
        if (!clickAt(titles[bar].center().x(), titles[bar].center().y()))
            return false;
        if (command.menu.isEmpty())
            return true;
        const QRect popup = popupGeometry();
        if (!opensUnder(popup, titles[bar]))
            return false;
        const int items = command.menu == "File" ? 2 : command.menu == "Choose Weather" ? 5 : 3;
        const int itemHeight = popup.height() / items;
        return x.run("xdotool",
                     {"mousemove", QString::number(popup.center().x()),
                      QString::number(popup.top() + itemHeight * command.index + itemHeight / 2),
                      "click", "1"});
    }

    // The boxes of the menu bar's titles in the window, in reading order:
    // the clusters of dark text pixels on each row of text above the client
    // area.
    QList<QRect> barTitles() const
    {
        const QImage whole = shot().convertToFormat(QImage::Format_RGB32);
        const int barHeight = whole.height() - kClientHeight;
        auto dark = [&](int x, int y) { return qGray(whole.pixel(x, y)) < 110; };
        QList<QRect> titles;
        int y = 0;
        while (y < barHeight) {
            auto rowHasText = [&](int row) {
                for (int x = 0; x < whole.width(); ++x)
                    if (dark(x, row))
                        return true;
                return false;
            };
            if (!rowHasText(y)) {
                ++y;
                continue;
            }
            const int top = y;
            while (y < barHeight && rowHasText(y))
                ++y;
            const int bottom = y - 1;
            int start = -1, lastDark = -100;
            for (int x = 0; x < whole.width(); ++x) {
                bool columnDark = false;
                for (int row = top; row <= bottom; ++row)
                    columnDark |= dark(x, row);
                if (!columnDark)
                    continue;
                if (x - lastDark > 10) {  // wider than a word space: a new title
                    if (start >= 0)
                        titles.append(QRect(QPoint(start, top), QPoint(lastDark, bottom)));
                    start = x;
                }
                lastDark = x;
            }
            if (start >= 0)
                titles.append(QRect(QPoint(start, top), QPoint(lastDark, bottom)));
        }
        return titles;
    }

    // Whether a drop-down (in screen coordinates) opened right under the
    // title (in the window's): its left edge a little left of the text, its
    // top just below the text's row.
    bool opensUnder(const QRect& popup, const QRect& title) const
    {
        const QRect window = windowGeometry();
        if (popup.isEmpty() || window.isEmpty())
            return false;
        const QRect text = title.translated(window.topLeft());
        const bool nextTo = popup.left() <= text.left() && popup.left() >= text.left() - 16 &&
                            popup.top() > text.bottom() && popup.top() <= text.bottom() + 12;
        if (!nextTo)
            qWarning() << "drop-down at" << popup << "for the title at" << text;
        return nextTo;
    }

    // The open drop-down menu: the program's visible window that is not the
    // main one; empty if none shows up within the time.
    QRect popupGeometry(int timeoutMs = 5000) const
    {
        QElapsedTimer clock;
        clock.start();
        do {
            QByteArray ids;
            x.run("xdotool", {"search", "--onlyvisible", "--class", "corvalen"}, &ids);
            for (const QByteArray& id : ids.trimmed().split('\n')) {
                if (id.isEmpty() || id.toULongLong() == window)
                    continue;
                const QRect g = geometryOf(id.toULongLong());
                if (!g.isEmpty())
                    return g;
            }
            QThread::msleep(20);
        } while (clock.elapsed() < timeoutMs);
        return {};
    }

    // Waits for the open drop-down to change from this one (to another, or
    // to none) and returns the new one.
    // The drop-down that takes the place of `previous` once it shows; empty
    // if none does within the time. (Between the two, for a moment, none is
    // open: that is not the answer.)
    QRect nextPopup(const QRect& previous) const
    {
        QElapsedTimer clock;
        clock.start();
        do {
            const QRect now = popupGeometry(0);
            if (!now.isEmpty() && now != previous)
                return now;
            QThread::msleep(20);
        } while (clock.elapsed() < 5000);
        return {};
    }

    // Whether every drop-down has closed within the time.
    bool popupsClose() const
    {
        QElapsedTimer clock;
        clock.start();
        do {
            if (popupGeometry(0).isEmpty())
                return true;
            QThread::msleep(20);
        } while (clock.elapsed() < 5000);
        return false;
    }

    QRect windowGeometry() const { return geometryOf(window); }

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
    QRect geometryOf(qulonglong id) const
    {
        QByteArray shell;
        if (!x.run("xdotool", {"getwindowgeometry", "--shell", QString::number(id)}, &shell))
            return {};
        QMap<QString, int> g;
        for (const QByteArray& line : shell.split('\n')) {
            const QList<QByteArray> kv = line.split('=');
            if (kv.size() == 2)
                g[QString(kv[0])] = kv[1].toInt();
        }
        return {g.value("X"), g.value("Y"), g.value("WIDTH"), g.value("HEIGHT")};
    }
};

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void everyCommand_data();
    void everyCommand();
    void keyboardReachesTheRandomChoice();
    void clientAreaIsDesignedSize();
    void cannotStart_data();
    void cannotStart();
};

// clang-format off
void EndToEndTest::everyCommand_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("shortcuts") << false;
    QTest::newRow("menu clicks") << true;
}
// clang-format on

void EndToEndTest::everyCommand()
{
    QFETCH(bool, byMouse);
    Session s;
    QVERIFY2(s.x.started(), "Xvfb did not start");
    QVERIFY2(s.window != 0, "no visible window titled Corvalen");
    // At the starting size, where the menu bar needs more than one row.
    QCOMPARE(s.shot().width(), 209);
    if (byMouse)
        QCOMPARE(s.barTitles().size(), kBar.size());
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
    // block and a cloud puff (radius 8) does.
    QVERIFY(run(kSnow));
    QVERIFY2(s.waitFor([](const QImage& i) {
        const NightWeather w = lookAt(i);
        return w.white && !w.blue && !w.bigWhite;
    }),
             "Snow showed no flakes");
    QVERIFY(run(kArma));
    QVERIFY2(s.waitFor([](const QImage& i) { return lookAt(i).red && !lookAt(i).white; }),
             "Armageddon showed no flame");
    QVERIFY(run(kCloud));
    QVERIFY2(s.waitFor([](const QImage& i) {
        const NightWeather w = lookAt(i);
        return w.white && !w.red && w.bigWhite;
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
            changed =
                s.waitFor([](const QImage& img) { return !Session::skyIs(kNightSky)(img); }, 300);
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

    // Exit ends the program with status 0, also while cloudy.
    QVERIFY(run(kCloud));
    QVERIFY(run(kExit));
    QVERIFY2(s.program.waitForFinished(5000), "Exit did not end the program");
    QCOMPARE(s.program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(s.program.exitCode(), 0);
}

void EndToEndTest::keyboardReachesTheRandomChoice()
{
    Session s;
    QVERIFY2(s.x.started(), "Xvfb did not start");
    QVERIFY2(s.window != 0, "no visible window titled Corvalen");
    QCOMPARE(s.shot().width(), 209);
    const QList<QRect> titles = s.barTitles();
    QCOMPARE(titles.size(), kBar.size());
    // A clear night: no drop or flake hides the sky's colour.
    QVERIFY(s.press("ctrl+l"));
    QVERIFY(s.press("ctrl+n"));
    QVERIFY2(s.waitFor([](const QImage& i) {
        const NightWeather w = lookAt(i);
        return Session::skyIs(kNightSky)(i) && !w.white && !w.blue && !w.red;
    }),
             "no clear night");

    // F10 opens File; Right goes on to each next title, row after row, the
    // last one with no drop-down; Return there picks a random scene. Night
    // comes up for two in five picks: twenty in a row are too unlikely.
    bool changed = false;
    for (int i = 0; i < 20 && !changed; ++i) {
        QVERIFY(s.press("F10"));
        QRect popup = s.popupGeometry();
        QVERIFY2(s.opensUnder(popup, titles[0]), "F10 did not open File");
        for (int next = 1; next < 3; ++next) {
            QVERIFY(s.press("Right"));
            popup = s.nextPopup(popup);
            QVERIFY2(s.opensUnder(popup, titles[next]),
                     qPrintable("Right did not open " + kBar[next]));
        }
        QVERIFY(s.press("Right"));
        QVERIFY2(s.popupsClose(), "a drop-down stayed open on the random choice");
        QVERIFY(s.press("Return"));
        changed = s.waitFor([](const QImage& img) { return !Session::skyIs(kNightSky)(img); }, 300);
    }
    QVERIFY2(changed, "Return on Choose Random Weather/Time never changed the night sky");

    // Escape closes the menus; the shortcuts work again.
    QVERIFY(s.press("F10"));
    QVERIFY(!s.popupGeometry().isEmpty());
    QVERIFY(s.press("Escape"));
    QTRY_VERIFY_WITH_TIMEOUT(s.popupGeometry(0).isEmpty(), 5000);
    QVERIFY(s.press("ctrl+l"));
    QVERIFY(s.press("ctrl+n"));
    QVERIFY2(s.waitFor([](const QImage& i) {
        const NightWeather w = lookAt(i);
        return Session::skyIs(kNightSky)(i) && !w.white && !w.blue && !w.red;
    }),
             "the shortcuts did not work after Escape");
    QVERIFY(s.press("ctrl+x"));
    QVERIFY(s.program.waitForFinished(5000));
    QCOMPARE(s.program.exitCode(), 0);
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

// clang-format off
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
    QTest::newRow("an unknown argument") << QStringList() << QStringList{"--bogus"} << 2
                                         << "corvalen: unknown argument '--bogus'";
}
// clang-format on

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
