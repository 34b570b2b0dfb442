// The sky alone in X windows the program does not own (--window-id, and
// --root as a screen saver daemon starts it), full screen under a window
// manager, the command line, and the real screen saver daemon: the real
// program on its own Xvfb, seen in screenshots.
#include "plain_x_window.h"
#include "x_session.h"

#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <unistd.h>
#include <csignal>
#include <functional>
#include <memory>

using corvalen::testing::PlainXWindow;
using corvalen::testing::XServer;

namespace {

constexpr QRgb kDaySky = qRgb(0, 255, 255);
constexpr QRgb kNightSky = qRgb(0, 0, 0);
constexpr QRgb kEveningSky = qRgb(255, 128, 0);
constexpr QRgb kMoon = qRgb(255, 255, 128);
constexpr QRgb kBackground = PlainXWindow::kBackground;

bool sameColour(QRgb a, QRgb b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); }

bool isSky(QRgb colour)
{
    return sameColour(colour, kDaySky) || sameColour(colour, kNightSky) ||
           sameColour(colour, kEveningSky);
}

// Whether the sky fills a window, seen over the screenshots of a few
// frames: no pixel of the window's own background shows, each corner shows
// the same sky in some frame (a cloud or a drop may hide it in one), and a
// night sky shows its moon (a black window alone is no night sky).
class SkyFill {
public:
    // Takes one more screenshot into account; true once the sky fills.
    bool see(const QImage& shot)
    {
        if (shot.isNull() || shot.width() < 4 || shot.height() < 4)
            return false;
        const QImage image = shot.convertToFormat(QImage::Format_RGB32);
        if (image.size() != size_)
            restart(image.size(), 0);
        const int w = image.width(), h = image.height();
        bool moon = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (sameColour(image.pixel(x, y), kBackground))
                    return false;
                moon |= sameColour(image.pixel(x, y), kMoon);
            }
        const QPoint corners[] = {{1, 1}, {w - 2, 1}, {1, h - 2}, {w - 2, h - 2}};
        for (int i = 0; i < 4; ++i) {
            const QRgb colour = image.pixel(corners[i]) | 0xFF000000;
            if (!isSky(colour))
                continue;
            if (sky_ != colour)  // another sky than so far: start again
                restart(image.size(), colour);
            cornersSeen_ |= 1 << i;
        }
        moon_ |= moon;
        return sky_ && cornersSeen_ == 0xF && (!sameColour(sky_, kNightSky) || moon_);
    }
    QRgb sky() const { return sky_; }

private:
    void restart(QSize size, QRgb sky)
    {
        size_ = size;
        sky_ = sky;
        cornersSeen_ = 0;
        moon_ = false;
    }

    QSize size_;
    QRgb sky_ = 0;
    int cornersSeen_ = 0;
    bool moon_ = false;
};

// Whether a picture shows any weather: white flakes or puffs, blue drops,
// red meteors. A clear sky shows only the sky and its sun or moon.
bool showsWeather(const QImage& shot)
{
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            if ((r > 230 && g > 230 && b > 230) || (b > 150 && r < 60 && g < 60) ||
                (r > 200 && g < 60 && b < 60))
                return true;
        }
    return false;
}

// Polls until the check passes; a wait, never the thing asserted.
bool waitUntil(const std::function<bool()>& check, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (check())
            return true;
        QTest::qWait(50);  // answers the stand-in services' calls meanwhile
    }
    return check();
}

// One run of the program on a test's X server.
class Run {
public:
    Run(const XServer& x, const QStringList& args, const QStringList& environment = {})
    {
        QProcessEnvironment env = x.environment();
        for (const QString& entry : environment) {  // NAME=value, or NAME alone to remove it
            const qsizetype equals = entry.indexOf('=');
            if (equals < 0)
                env.remove(entry);
            else
                env.insert(entry.left(equals), entry.mid(equals + 1));
        }
        program.setProcessEnvironment(env);
        program.start(CORVALEN_PATH, args);
        program.waitForStarted(10000);
    }
    ~Run()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    // Waits for the end; true if it ended by itself with this status.
    bool endsWith(int status, int timeoutMs = 30000)
    {
        return program.waitForFinished(timeoutMs) && program.exitStatus() == QProcess::NormalExit &&
               program.exitCode() == status;
    }
    QString errors() { return QString::fromLocal8Bit(program.readAllStandardError()).trimmed(); }

    QProcess program;
};

QImage shotOf(const XServer& x, quint32 window) { return x.screenshot(window); }

// A display number no X server listens on.
QString silentDisplay()
{
    for (int number = 2700;; ++number) {
        if (!QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFileInfo::exists(QString("/tmp/.X%1-lock").arg(number)))
            return QString(":%1").arg(number);
    }
}

// How many copies of the program run with these arguments on this display
// (as the screen saver daemon's children, which the test cannot wait for).
int runningCopies(const QStringList& args, const QString& display)
{
    const QByteArray wanted =
        (QStringList{CORVALEN_PATH} + args).join(QChar(0)).toLocal8Bit() + '\0';
    const QByteArray onDisplay = "DISPLAY=" + display.toLocal8Bit();
    int copies = 0;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        QFile cmdline("/proc/" + pid + "/cmdline");
        QFile environ("/proc/" + pid + "/environ");
        if (pid.toInt() > 0 && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll() == wanted &&
            environ.open(QIODevice::ReadOnly)) {
            // The daemon may name the screen too: ":5.0" for ":5".
            const QByteArray env = environ.readAll();
            copies += env.contains(onDisplay + '\0') || env.contains(onDisplay + '.');
        }
    }
    return copies;
}

QImage rootShot(const XServer& x)
{
    QByteArray png;
    if (!x.run("import", {"-window", "root", "png:-"}, &png))
        return {};
    return QImage::fromData(png, "PNG");
}

QRect geometryOf(const XServer& x, qulonglong window)
{
    QByteArray shell;
    if (!x.run("xdotool", {"getwindowgeometry", "--shell", QString::number(window)}, &shell))
        return {};
    QMap<QString, int> g;
    for (const QByteArray& line : shell.split('\n')) {
        const QList<QByteArray> kv = line.split('=');
        if (kv.size() == 2)
            g[QString(kv[0])] = kv[1].toInt();
    }
    return {g["X"], g["Y"], g["WIDTH"], g["HEIGHT"]};
}

// The bounding box of the pixels of one colour.
QRect areaOf(const QImage& shot, QRgb colour)
{
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (sameColour(image.pixel(x, y), colour))
                box |= QRect(x, y, 1, 1);
    return box;
}

// A session bus of the test's own (dbus-daemon), on which the test offers
// stand-in services.
class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (daemon_.waitForStarted(10000) && daemon_.waitForReadyRead(10000))
            address_ = QString::fromLocal8Bit(daemon_.readLine()).trimmed();
    }
    ~PrivateSessionBus()
    {
        QDBusConnection::disconnectFromBus(kName);
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }

    QString address() const { return address_; }
    bool offer(const QString& service, const QString& path, QObject& object)
    {
        if (address_.isEmpty())
            return false;
        QDBusConnection bus = QDBusConnection::connectToBus(address_, kName);
        return bus.isConnected() && bus.registerService(service) &&
               bus.registerObject(path, &object, QDBusConnection::ExportScriptableSlots);
    }

private:
    static constexpr const char* kName = "corvalen-test-session";
    QProcess daemon_;
    QString address_;
};

}  // namespace

// The desktop's screen saver, active from the start.
class ActiveSaverStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public slots:
    Q_SCRIPTABLE bool GetActive() const { return true; }
};

class ScreenSaverTest : public QObject {
    Q_OBJECT

private slots:
    void skyFillsTheWindowAndMoves_data();
    void skyFillsTheWindowAndMoves();
    void followsTheWindowsSize_data();
    void followsTheWindowsSize();
    void endsWithStatusZero_data();
    void endsWithStatusZero();
    void drawsIntoTheScreenSaversWindow_data();
    void drawsIntoTheScreenSaversWindow();
    void drawsUnderEveryWindowOnTheRoot();
    void refusesUnusableWindows_data();
    void refusesUnusableWindows();
    void helpAndVersion_data();
    void helpAndVersion();
    void fullScreen_data();
    void fullScreen();
    void screenSaverDaemonShowsTheSky();
};

// clang-format off
void ScreenSaverTest::skyFillsTheWindowAndMoves_data()
{
    QTest::addColumn<bool>("desktopSaverActive");
    QTest::newRow("alone") << false;
    // The window pauses while the desktop's screen saver is active; in a
    // screen saver's window the sky is what is active, and goes on.
    QTest::newRow("desktop screen saver active") << true;
}
// clang-format on

void ScreenSaverTest::skyFillsTheWindowAndMoves()
{
    QFETCH(bool, desktopSaverActive);
    XServer x(640, 480);
    QVERIFY2(x.started(), "Xvfb did not start");
    QStringList environment;
    std::unique_ptr<PrivateSessionBus> bus;
    ActiveSaverStandIn saver;
    if (desktopSaverActive) {
        bus = std::make_unique<PrivateSessionBus>();
        QVERIFY2(bus->offer("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", saver),
                 "no private session bus");
        environment << "DBUS_SESSION_BUS_ADDRESS=" + bus->address();
    }
    // A clear sky does not move: pick again (each pick is clear one time in
    // five) until the picture shows weather, which must move.
    bool moved = false;
    for (int pick = 0; pick < 10 && !moved; ++pick) {
        PlainXWindow window(x.display(), QSize(320, 240));
        QVERIFY2(window.valid(), qPrintable(QString("pick %1").arg(pick)));
        Run run(x, {"--window-id", QString::number(window.id())}, environment);
        QImage first;
        SkyFill fill;
        QVERIFY2(waitUntil([&] { return fill.see(first = shotOf(x, window.id())); }),
                 "the sky did not fill the window");
        QCOMPARE(window.children().size(), 1);
        QCOMPARE(window.children().first(), QRect(0, 0, 320, 240));

        waitUntil([&] { return shotOf(x, window.id()) != first; }, 5000);
        moved = shotOf(x, window.id()) != first;
        if (!moved)
            QVERIFY2(!showsWeather(first), "the weather did not move");

        // Clicks go through to the window underneath; the focus stays where it was.
        const quint32 focus = window.inputFocus();
        window.takeButtonPresses();
        QVERIFY(x.run("xdotool", {"mousemove", "--window", QString::number(window.id()), "40", "40",
                                  "click", "1"}));
        QVERIFY2(waitUntil([&] { return window.takeButtonPresses() > 0; }, 15000),
                 "the click did not reach the window underneath");
        QCOMPARE(window.inputFocus(), focus);
        QCOMPARE(run.program.state(), QProcess::Running);
    }
    QVERIFY2(moved, "ten picks in a row were all clear skies");
}

// clang-format off
void ScreenSaverTest::followsTheWindowsSize_data()
{
    QTest::addColumn<QString>("scale");  // the toolkit's scale factor
    // As xev's window: its owner takes over its children's maps and resizes
    // and answers none.
    QTest::addColumn<bool>("ownerTakesChildren");
    QTest::newRow("1") << "1" << false;
    QTest::newRow("2") << "2" << false;
    QTest::newRow("1, the owner takes over its children") << "1" << true;
}
// clang-format on

void ScreenSaverTest::followsTheWindowsSize()
{
    QFETCH(QString, scale);
    QFETCH(bool, ownerTakesChildren);
    XServer x(800, 600);
    QVERIFY2(x.started(), "Xvfb did not start");
    PlainXWindow window(x.display(), QSize(201, 151));
    QVERIFY(window.valid());
    if (ownerTakesChildren)
        QVERIFY(window.redirectChildren());
    Run run(x, {"--window-id", QString::number(window.id())}, {"QT_SCALE_FACTOR=" + scale});
    QVERIFY2(
        waitUntil([&, fill = SkyFill()]() mutable { return fill.see(shotOf(x, window.id())); }),
        "the sky did not fill the window");
    // Down to a pixel and back, as the soak does.
    for (const QSize size : {QSize(600, 400), QSize(1, 1), QSize(120, 90), QSize(701, 101)}) {
        QVERIFY(window.resize(size));
        const bool tooSmallToSee = size.width() < 4 || size.height() < 4;
        QVERIFY2(tooSmallToSee || waitUntil([&, fill = SkyFill()]() mutable {
                     const QImage shot = shotOf(x, window.id());
                     return shot.size() == size && fill.see(shot);
                 }),
                 qPrintable(QString("the sky did not fill the window at %1 x %2")
                                .arg(size.width())
                                .arg(size.height())));
        // Whole pixels of the toolkit's units: at twice the scale, one more
        // row or column than an odd size has, which the window clips.
        QVERIFY(waitUntil([&] {
            const QList<QRect> children = window.children();
            return children.size() == 1 && children.first().topLeft() == QPoint() &&
                   children.first().width() - size.width() < scale.toInt() &&
                   children.first().height() - size.height() < scale.toInt() &&
                   children.first().width() >= size.width() &&
                   children.first().height() >= size.height();
        }));
    }
    QCOMPARE(run.program.state(), QProcess::Running);
}

// clang-format off
void ScreenSaverTest::endsWithStatusZero_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("window destroyed") << "destroy";
    QTest::newRow("SIGTERM") << "term";
    QTest::newRow("SIGINT") << "int";
}
// clang-format on

void ScreenSaverTest::endsWithStatusZero()
{
    QFETCH(QString, how);
    XServer x(400, 300);
    QVERIFY2(x.started(), "Xvfb did not start");
    PlainXWindow window(x.display(), QSize(300, 200));
    QVERIFY(window.valid());
    Run run(x, {"--window-id", QString("0x%1").arg(window.id(), 0, 16)});
    QVERIFY2(
        waitUntil([&, fill = SkyFill()]() mutable { return fill.see(shotOf(x, window.id())); }),
        "the sky did not fill the window");
    if (how == "destroy")
        QVERIFY(window.destroy());
    else
        ::kill(static_cast<pid_t>(run.program.processId()), how == "term" ? SIGTERM : SIGINT);
    QVERIFY2(
        run.endsWith(0),
        qPrintable(
            QString("status %1, %2").arg(run.program.exitCode()).arg(run.program.exitStatus())));
    QCOMPARE(run.errors(), QString());  // no X error or warning on the way out
}

// clang-format off
void ScreenSaverTest::drawsIntoTheScreenSaversWindow_data()
{
    QTest::addColumn<bool>("hex");
    QTest::newRow("decimal") << false;
    QTest::newRow("hexadecimal") << true;
}
// clang-format on

void ScreenSaverTest::drawsIntoTheScreenSaversWindow()
{
    QFETCH(bool, hex);
    XServer x(640, 480);
    QVERIFY2(x.started(), "Xvfb did not start");
    PlainXWindow window(x.display(), QSize(640, 480));
    QVERIFY(window.valid());
    const QString id = hex ? QString("0x%1").arg(window.id(), 0, 16) : QString::number(window.id());
    Run run(x, {"--root"}, {"XSCREENSAVER_WINDOW=" + id});
    QVERIFY2(
        waitUntil([&, fill = SkyFill()]() mutable { return fill.see(shotOf(x, window.id())); }),
        "the sky did not fill the screen saver's window");
    QCOMPARE(window.children().size(), 1);
    // The daemon ends its module with SIGTERM.
    run.program.terminate();
    QVERIFY(run.endsWith(0));
}

void ScreenSaverTest::drawsUnderEveryWindowOnTheRoot()
{
    XServer x(400, 300);
    QVERIFY2(x.started(), "Xvfb did not start");
    PlainXWindow other(x.display(), QSize(100, 80));  // at the top-left
    QVERIFY(other.valid());
    Run run(x, {"--root"}, {"XSCREENSAVER_WINDOW"});
    // The sky fills the screen beside the other window, and stays under it.
    QVERIFY2(waitUntil([&, fill = SkyFill()]() mutable {
                 const QImage shot = rootShot(x);
                 return !shot.isNull() && fill.see(shot.copy(100, 80, 300, 220));
             }),
             "the sky did not fill the root window");
    QTest::qWait(200);
    const QImage shot = rootShot(x).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(areaOf(shot, kBackground), QRect(0, 0, 100, 80));
    run.program.terminate();
    QVERIFY(run.endsWith(0));
}

// clang-format off
void ScreenSaverTest::refusesUnusableWindows_data()
{
    QTest::addColumn<QString>("window");  // the kind of window the test makes
    QTest::addColumn<QStringList>("args");  // %1 stands for its id
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const QStringList none;
    QTest::newRow("not a number") << "" << QStringList{"--window-id", "sky"} << none << 1
                                  << "corvalen: 'sky' is not an X window id";
    QTest::newRow("hex without digits") << "" << QStringList{"--window-id", "0x"} << none << 1
                                        << "corvalen: '0x' is not an X window id";
    QTest::newRow("beyond 32 bits") << "" << QStringList{"--window-id", "0x100000000"} << none
                                    << 1 << "corvalen: '0x100000000' is not an X window id";
    QTest::newRow("no such window") << "destroyed" << QStringList{"--window-id", "%1"} << none
                                    << 1 << "corvalen: no X window 0x";
    QTest::newRow("another depth") << "depth32" << QStringList{"--window-id", "%1"} << none << 1
                                   << "corvalen: X window 0x";
    QTest::newRow("another class of visual")
        << "directcolor" << QStringList{"--window-id", "%1"} << none << 1
        << "corvalen: X window 0x";
    QTest::newRow("XSCREENSAVER_WINDOW not a number")
        << "" << QStringList{"--root"} << QStringList{"XSCREENSAVER_WINDOW=window"} << 1
        << "corvalen: XSCREENSAVER_WINDOW 'window' is not an X window id";
    QTest::newRow("XSCREENSAVER_WINDOW no such window")
        << "destroyed" << QStringList{"--root"} << QStringList{"XSCREENSAVER_WINDOW=%1"} << 1
        << "corvalen: no X window 0x";
    QTest::newRow("no X11 display in a Wayland session")
        << "" << QStringList{"--root"} << QStringList{"DISPLAY", "WAYLAND_DISPLAY=wayland-0"}
        << 1 << "corvalen: --root and --window-id draw into X11 windows, and DISPLAY is not set";
    const QString silent = silentDisplay();
    QTest::newRow("no X server at the display")
        << "" << QStringList{"--window-id", "0x200001"} << QStringList{"DISPLAY=" + silent} << 1
        << "corvalen: cannot open a window: no X server answers at display '" + silent + "'";
    QTest::newRow("unknown option") << "" << QStringList{"--bogus"} << none << 2
                                    << "corvalen: unknown argument '--bogus'";
    QTest::newRow("window id missing") << "" << QStringList{"--window-id"} << none << 2
                                       << "corvalen: --window-id needs a window id";
    QTest::newRow("two modes") << "" << QStringList{"--root", "--fullscreen"} << none << 2
                               << "corvalen: '--fullscreen' after another mode";
    QTest::newRow("wallpaper with no compositor")
        << "" << QStringList{"--wallpaper"}
        << QStringList{"DISPLAY", "WAYLAND_DISPLAY=/nonexistent/wayland-0"} << 1
        << "corvalen: --wallpaper: no Wayland compositor answers at '/nonexistent/wayland-0'";
    QTest::newRow("wallpaper with no desktop")
        << "" << QStringList{"--wallpaper"} << QStringList{"DISPLAY", "WAYLAND_DISPLAY"} << 1
        << "corvalen: --wallpaper needs a desktop: neither WAYLAND_DISPLAY nor DISPLAY is set";
    QTest::newRow("wallpaper and root") << "" << QStringList{"--wallpaper", "--root"} << none << 2
                                        << "corvalen: '--root' after another mode";
    QTest::newRow("all monitors in one window")
        << "" << QStringList{"--window-id", "5", "--all-monitors"} << none << 2
        << "corvalen: --all-monitors cannot go with --window-id";
    QTest::newRow("unknown weather") << "" << QStringList{"--root", "--weather", "fog"} << none
                                     << 2 << "corvalen: --weather 'fog' is not one of";
    QTest::newRow("unknown time") << "" << QStringList{"--time=noon"} << none << 2
                                  << "corvalen: --time 'noon' is not one of";
}
// clang-format on

void ScreenSaverTest::refusesUnusableWindows()
{
    QFETCH(QString, window);
    QFETCH(QStringList, args);
    QFETCH(QStringList, environment);
    QFETCH(int, status);
    QFETCH(QString, message);
    XServer x(320, 240);
    QVERIFY2(x.started(), "Xvfb did not start");
    std::unique_ptr<PlainXWindow> made;
    if (!window.isEmpty()) {
        made = std::make_unique<PlainXWindow>(x.display(), QSize(100, 100),
                                              window == "depth32" ? PlainXWindow::Visual::Depth32
                                              : window == "directcolor"
                                                  ? PlainXWindow::Visual::DirectColor
                                                  : PlainXWindow::Visual::Screen);
        QVERIFY2(made->valid(), "the server offers no such visual");
        if (window == "destroyed")
            QVERIFY(made->destroy());
        const QString id = QString::number(made->id());
        args.replaceInStrings("%1", id);
        environment.replaceInStrings("%1", id);
    }
    Run run(x, args, environment);
    const bool ended = run.endsWith(status);
    const QString err = run.errors();
    QVERIFY2(ended, qPrintable(QString("status %1 (%2), %3")
                                   .arg(run.program.exitCode())
                                   .arg(run.program.exitStatus())
                                   .arg(err)));
    QVERIFY2(err.startsWith(message), qPrintable(err));
    QVERIFY2(!err.contains('\n'), qPrintable(err));  // one line
    if (window == "depth32")
        QVERIFY2(err.endsWith("has depth 32, not the screen's 24"), qPrintable(err));
    if (window == "directcolor")
        QVERIFY2(err.endsWith("has a DirectColor visual, not the screen's TrueColor"),
                 qPrintable(err));
}

// clang-format off
void ScreenSaverTest::helpAndVersion_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("expected");  // lines the output must hold
    QTest::newRow("help") << "--help"
                          << QStringList{"Usage: corvalen [--fullscreen [--all-monitors] | --root | --window-id ID | --wallpaper]",
                                         "  --fullscreen", "  --root", "  --window-id ID"};
    QTest::newRow("version") << "--version" << QStringList{"corvalen 1.0.0.0"};
}
// clang-format on

void ScreenSaverTest::helpAndVersion()
{
    QFETCH(QString, option);
    QFETCH(QStringList, expected);
    // No display is needed to answer.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(CORVALEN_PATH, {option});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    for (const QString& line : expected)
        QVERIFY2(out.contains(line), qPrintable(out));
    QCOMPARE(program.readAllStandardError(), QByteArray());
}

// clang-format off
void ScreenSaverTest::fullScreen_data()
{
    QTest::addColumn<bool>("startFullScreen");
    QTest::addColumn<QString>("leaveKey");
    QTest::newRow("F11, then Escape") << false << "Escape";
    QTest::newRow("F11, then F11") << false << "F11";
    QTest::newRow("--fullscreen, then Escape") << true << "Escape";
}
// clang-format on

void ScreenSaverTest::fullScreen()
{
    QFETCH(bool, startFullScreen);
    QFETCH(QString, leaveKey);
    const QSize screen(800, 600);
    XServer x(screen.width(), screen.height());
    QVERIFY2(x.started(), "Xvfb did not start");
    // Full screen is the window manager's to grant.
    QProcess wm;
    wm.setProcessChannelMode(QProcess::MergedChannels);
    wm.setProcessEnvironment(x.environment());
    wm.start("openbox", {"--sm-disable"});
    QVERIFY2(wm.waitForStarted(10000), "openbox did not start");
    // Ready once it has taken in the windows already there, which it
    // lists last of all its start-up: a window mapped before may be lost.
    QVERIFY2(waitUntil([&] {
                 QByteArray out;
                 return x.run("xprop", {"-root", "_NET_CLIENT_LIST"}, &out) &&
                        out.contains("_NET_CLIENT_LIST(WINDOW)");
             }),
             qPrintable("openbox did not take the screen: " + wm.readAll()));

    Run run(x, startFullScreen ? QStringList{"--fullscreen"} : QStringList{});
    const qulonglong window = x.findWindow("Corvalen");
    QVERIFY2(window != 0, "no visible window titled Corvalen");
    QVERIFY(x.run("xdotool", {"windowactivate", "--sync", QString::number(window)}));
    auto press = [&](const QString& key) {
        return x.run("xdotool", {"key", "--clearmodifiers", key});
    };
    // A clear day, so the sky's colour tells where it is.
    QVERIFY(press("ctrl+l"));
    QVERIFY(press("ctrl+d"));
    auto skyCovers = [&](const QRect& area) {
        return waitUntil([&] { return areaOf(shotOf(x, window), kDaySky) == area; });
    };
    if (!startFullScreen) {
        QVERIFY2(skyCovers(QRect(0, shotOf(x, window).height() - 200, 209, 200)),
                 "the client area did not start at 209 x 200");
        QVERIFY(press("F11"));
    }
    // The window covers the screen and the sky fills it: no menu bar.
    QVERIFY2(waitUntil([&] { return geometryOf(x, window) == QRect(QPoint(0, 0), screen); }),
             qPrintable(QString("full screen, the window is at %1,%2 %3 x %4")
                            .arg(geometryOf(x, window).x())
                            .arg(geometryOf(x, window).y())
                            .arg(geometryOf(x, window).width())
                            .arg(geometryOf(x, window).height())));
    QVERIFY2(skyCovers(QRect(QPoint(0, 0), screen)), "the sky does not fill the screen");
    SkyFill screenFill;
    QVERIFY2(waitUntil([&] { return screenFill.see(rootShot(x)); }) &&
                 sameColour(screenFill.sky(), kDaySky),
             "the screen shows more than the sky");

    // Leaving gives back the designed client area under the menu bar.
    QVERIFY(press(leaveKey));
    QVERIFY2(waitUntil([&] { return geometryOf(x, window).width() == 209; }),
             "the window did not leave full screen");
    const QImage shot = shotOf(x, window);
    QVERIFY2(skyCovers(QRect(0, shot.height() - 200, 209, 200)),
             "the client area is not 209 x 200 after full screen");
    QVERIFY2(shot.height() > 200, "no menu bar after full screen");

    // The shortcuts still work: Exit.
    QVERIFY(press("ctrl+x"));
    QVERIFY(run.endsWith(0));
    wm.terminate();
    wm.waitForFinished(5000);
}

void ScreenSaverTest::screenSaverDaemonShowsTheSky()
{
    XServer x(640, 480);
    QVERIFY2(x.started(), "Xvfb did not start");
    // The daemon starts no module as root: run it as nobody then, from a
    // home of its own that holds Corvalen as the only module.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QFile config(home.filePath(".xscreensaver"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(
        "mode: one\nselected: 0\ntimeout: 0:30:00\nlock: False\nfade: False\n"
        "unfade: False\nsplash: False\ndpmsEnabled: False\n"
        "programs: " CORVALEN_PATH " --root \\n\\\n\n");
    config.close();
    QStringList asUser;
    QProcessEnvironment env = x.environment();
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.path());
    if (geteuid() == 0) {
        for (const QString& path : {home.path(), config.fileName()})
            QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        asUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    auto command = [&](const QStringList& args, QProcess& process) {
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path());
        const QStringList line = asUser + args;
        process.start(line.first(), line.mid(1));
        return process.waitForStarted(10000);
    };
    QByteArray told;  // what the last command said
    auto tell = [&](const QString& what) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        const bool done = command({"xscreensaver-command", what}, process) &&
                          process.waitForFinished(10000) && process.exitCode() == 0;
        told = process.readAll();
        return done;
    };

    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::MergedChannels);
    auto stopDaemon = [&] {
        tell("-exit");
        if (!daemon.waitForFinished(10000)) {
            daemon.kill();
            daemon.waitForFinished(5000);
        }
    };
    // However the test ends, the daemon ends with it.
    const auto stop = qScopeGuard(stopDaemon);
    // Now and then (a few runs in a hundred on a busy machine) the daemon
    // stops after its first lines and never answers; it is started again.
    bool answered = false;
    for (int start = 0; start < 3 && !answered; ++start) {
        if (start > 0)
            stopDaemon();
        QVERIFY2(command({"xscreensaver", "-no-splash", "-verbose"}, daemon),
                 "xscreensaver did not start");
        answered = waitUntil([&] { return tell("-time"); }, 15000);
    }
    QVERIFY2(answered, qPrintable("the daemon did not answer: " + told + daemon.readAll()));
    QVERIFY(tell("-activate"));
    QVERIFY2(waitUntil([&, fill = SkyFill()]() mutable { return fill.see(rootShot(x)); }, 30000),
             qPrintable("the screen saver did not show the sky: " + daemon.readAll()));
    QCOMPARE(runningCopies({"--root"}, x.display()), 1);
    QVERIFY(tell("-deactivate"));
    QVERIFY2(waitUntil([&] { return runningCopies({"--root"}, x.display()) == 0; }, 20000),
             "the program went on after the screen saver ended");
}

QTEST_GUILESS_MAIN(ScreenSaverTest)
#include "screensaver_test.moc"
