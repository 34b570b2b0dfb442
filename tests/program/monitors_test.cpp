// One sky per monitor and the live wallpaper: the real program on an X
// server of the test's own with two to sixteen monitors (Xorg with the dummy
// video driver, its outputs set with xrandr, also fifty times in ten
// seconds), read back from the server's pixels.
#include "plain_x_window.h"
#include "x_session.h"

#include <xcb/xcb.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

using corvalen::testing::PlainXWindow;
using corvalen::testing::XServer;

namespace {

using Layout = QList<QRect>;  // one area per dummy output, DUMMY0 first; empty: off

constexpr QRgb kBackground = PlainXWindow::kBackground;
bool sameColour(QRgb a, QRgb b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); }

// Polls until the check passes; a wait, never the thing asserted.
bool waitUntil(const std::function<bool()>& check, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (check())
            return true;
        QTest::qWait(50);
    }
    return check();
}

bool runTool(const QProcessEnvironment& env, const QString& program, const QStringList& args,
             QByteArray* output = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Xorg with the dummy video driver, whose outputs xrandr switches on, off,
// moves and resizes as real monitors: a configuration file of the test's
// own, a display number the server picks itself, -noreset as for Xvfb.
class DummyXorg {
public:
    DummyXorg()
    {
        if (!dir_.isValid())
            return;
        QDir(dir_.path()).mkdir("conf.d");
        QFile config(dir_.filePath("xorg.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(
            "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n"
            "  VideoRam 256000\nEndSection\n"
            "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0-1000.0\n"
            "  VertRefresh 5.0-200.0\nEndSection\n"
            "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n"
            "  Monitor \"monitor\"\n  DefaultDepth 24\n  SubSection \"Display\"\n"
            "    Depth 24\n    Virtual 1024 768\n  EndSubSection\nEndSection\n");
        config.close();
        xorg_.start("Xorg", {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-config",
                             config.fileName(), "-configdir", dir_.filePath("conf.d"), "-logfile",
                             dir_.filePath("Xorg.log")});
        if (!xorg_.waitForStarted(10000))
            return;
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.contains('\n') && clock.elapsed() < 20000 &&
               xorg_.state() == QProcess::Running) {
            xorg_.waitForReadyRead(500);
            number += xorg_.readAllStandardOutput();
        }
        if (number.contains('\n'))
            display_ = ":" + QString::fromLatin1(number.trimmed());
    }
    ~DummyXorg()
    {
        xorg_.terminate();
        if (!xorg_.waitForFinished(10000))
            xorg_.kill();
        xorg_.waitForFinished(5000);
    }

    bool started() const { return !display_.isEmpty(); }
    QString display() const { return display_; }
    QString log() const
    {
        QFile file(dir_.filePath("Xorg.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(2000))
                                              : QString();
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_RUNTIME_DIR", dir_.path());
        return env;
    }
    bool run(const QString& program, const QStringList& args, QByteArray* output = nullptr) const
    {
        return runTool(environment(), program, args, output);
    }

    // Switches the outputs to the layout, making a mode for each size first.
    bool setLayout(const Layout& layout)
    {
        QStringList args;
        for (qsizetype i = 0; i < layout.size(); ++i) {
            const QString output = QString("DUMMY%1").arg(i);
            const QRect area = layout[i];
            args << "--output" << output;
            if (area.isEmpty()) {
                args << "--off";
                continue;
            }
            const QString mode = QString("%1x%2_test").arg(area.width()).arg(area.height());
            if (!modes_.contains(mode)) {
                // A plain timing at 60 Hz: the dummy takes any the monitor's ranges allow.
                const int w = area.width(), h = area.height();
                const int htotal = w + 160, vtotal = h + 45;
                const double clock = htotal * vtotal * 60 / 1e6;
                if (!run("xrandr",
                         {"--newmode", mode, QString::number(clock, 'f', 2), QString::number(w),
                          QString::number(w + 16), QString::number(w + 96), QString::number(htotal),
                          QString::number(h), QString::number(h + 3), QString::number(h + 8),
                          QString::number(vtotal)}))
                    return false;
                modes_.insert(mode, {});
            }
            if (!addedModes_.contains(output + mode)) {
                if (!run("xrandr", {"--addmode", output, mode}))
                    return false;
                addedModes_.insert(output + mode, {});
            }
            args << "--mode" << mode << "--pos" << QString("%1x%2").arg(area.x()).arg(area.y());
        }
        return run("xrandr", args);
    }

    QImage rootShot() const
    {
        QByteArray png;
        if (!run("import", {"-window", "root", "png:-"}, &png))
            return {};
        return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
    }

private:
    QTemporaryDir dir_;
    QProcess xorg_;
    QString display_;
    QMap<QString, int> modes_;
    QMap<QString, int> addedModes_;
};

// What corvalen-frame makes of a still scene at a size: the pixels each
// monitor must show.
class Pictures {
public:
    const QImage& of(const QString& weather, const QString& time, QSize size)
    {
        const QString key =
            QString("%1-%2-%3x%4").arg(weather, time).arg(size.width()).arg(size.height());
        auto found = made_.find(key);
        if (found == made_.end()) {
            const QString path = dir_.filePath(key + ".png");
            runTool(QProcessEnvironment::systemEnvironment(), CORVALEN_FRAME_PATH,
                    {"--weather", weather, "--time", time, "--seed", "1", "--size",
                     QString("%1x%2").arg(size.width()).arg(size.height()), "--png", path});
            found = made_.emplace(key, QImage(path).convertToFormat(QImage::Format_RGB32)).first;
        }
        return found->second;
    }

private:
    QTemporaryDir dir_;
    std::map<QString, QImage> made_;
};

// How many pixels of the monitor's area differ from the picture (-1: no picture).
int differingPixels(const QImage& shot, const QRect& area, const QImage& picture)
{
    if (picture.isNull() || picture.size() != area.size() || !shot.rect().contains(area))
        return -1;
    const QImage part = shot.copy(area);
    int differing = 0;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            differing += !sameColour(part.pixel(x, y), picture.pixel(x, y));
    return differing;
}

class Program {
public:
    Program(const QProcessEnvironment& env, const QStringList& args)
    {
        program.setProcessEnvironment(env);
        program.start(CORVALEN_PATH, args);
        program.waitForStarted(10000);
    }
    ~Program()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
    bool endsWith(int status)
    {
        return program.waitForFinished(30000) && program.exitStatus() == QProcess::NormalExit &&
               program.exitCode() == status;
    }
    void signal(int number) { ::kill(static_cast<pid_t>(program.processId()), number); }
    QString errors() { return QString::fromLocal8Bit(program.readAllStandardError()).trimmed(); }

    QProcess program;
};

// A window manager of the test's own: it is asked to map and to configure
// every window, so it sees each window's properties as a window manager
// does at the moment the window asks to be shown. It also takes the root
// window's clicks.
class WatchingWindowManager {
public:
    struct Seen {
        xcb_window_t window = 0;
        QList<QString> types;
        QList<QString> states;
        quint32 desktop = 0;
        bool hasDesktop = false;
        bool takesFocus = true;
    };

    explicit WatchingWindowManager(const QString& display)
    {
        connection_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_BUTTON_PRESS;
        xcb_generic_error_t* error = xcb_request_check(
            connection_,
            xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask));
        valid_ = !error;
        std::free(error);
    }
    ~WatchingWindowManager() { xcb_disconnect(connection_); }

    bool valid() const { return valid_; }
    const QList<Seen>& mapped() const { return mapped_; }
    int takeRootClicks()
    {
        handleEvents();
        return std::exchange(rootClicks_, 0);
    }

    // Answers what has come: maps, configures, clicks.
    void handleEvents()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            switch (event->response_type & ~0x80) {
            case XCB_MAP_REQUEST: {
                const auto* map = reinterpret_cast<xcb_map_request_event_t*>(event);
                mapped_.append(look(map->window));
                xcb_map_window(connection_, map->window);
                break;
            }
            case XCB_CONFIGURE_REQUEST: {
                const auto* c = reinterpret_cast<xcb_configure_request_event_t*>(event);
                uint32_t values[7];
                int n = 0;
                const uint16_t m = c->value_mask;
                if (m & XCB_CONFIG_WINDOW_X)
                    values[n++] = static_cast<uint32_t>(c->x);
                if (m & XCB_CONFIG_WINDOW_Y)
                    values[n++] = static_cast<uint32_t>(c->y);
                if (m & XCB_CONFIG_WINDOW_WIDTH)
                    values[n++] = c->width;
                if (m & XCB_CONFIG_WINDOW_HEIGHT)
                    values[n++] = c->height;
                if (m & XCB_CONFIG_WINDOW_BORDER_WIDTH)
                    values[n++] = c->border_width;
                if (m & XCB_CONFIG_WINDOW_SIBLING)
                    values[n++] = c->sibling;
                if (m & XCB_CONFIG_WINDOW_STACK_MODE)
                    values[n++] = c->stack_mode;
                xcb_configure_window(connection_, c->window, m, values);
                break;
            }
            case XCB_BUTTON_PRESS:
                rootClicks_ += reinterpret_cast<xcb_button_press_event_t*>(event)->event == root_;
                break;
            default: break;
            }
            std::free(event);
        }
        xcb_flush(connection_);
    }

    QRect geometry(xcb_window_t window) const
    {
        xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        const QRect area = g ? QRect(g->x, g->y, g->width, g->height) : QRect();
        std::free(g);
        return area;
    }

private:
    QString atomName(xcb_atom_t atom) const
    {
        xcb_get_atom_name_reply_t* reply =
            xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr);
        const QString name = reply ? QString::fromLatin1(xcb_get_atom_name_name(reply),
                                                         xcb_get_atom_name_name_length(reply))
                                   : QString();
        std::free(reply);
        return name;
    }
    xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : 0;
        std::free(reply);
        return a;
    }
    QList<quint32> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, name, type, 0, 64), nullptr);
        QList<quint32> values;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
                values.append(data[i]);
        }
        std::free(reply);
        return values;
    }
    Seen look(xcb_window_t window) const
    {
        Seen seen;
        seen.window = window;
        for (quint32 a : property(window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM))
            seen.types.append(atomName(a));
        for (quint32 a : property(window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM))
            seen.states.append(atomName(a));
        const QList<quint32> desktop = property(window, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
        seen.hasDesktop = desktop.size() == 1;
        seen.desktop = seen.hasDesktop ? desktop.first() : 0;
        // WM_HINTS: flags, then input; the input hint (flag 1) says whether it takes focus.
        const QList<quint32> hints = property(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
        seen.takesFocus = hints.size() < 2 || !(hints[0] & 1) || hints[1] != 0;
        return seen;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    bool valid_ = false;
    QList<Seen> mapped_;
    int rootClicks_ = 0;
};

QString describe(const QList<QRect>& areas)
{
    QStringList parts;
    for (const QRect& r : areas)
        parts << QString("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    return parts.join(' ');
}

QList<QRect> monitorsOf(const Layout& layout)
{
    QList<QRect> on;
    for (const QRect& r : layout)
        if (!r.isEmpty())
            on << r;
    return on;
}

// The ticks so far, from the program's statistics file, and when they were written.
std::pair<long long, long long> ticksWritten(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {-1, -1};
    long long ticks = -1, ns = -1;
    for (const QByteArray& field : file.readAll().trimmed().split(' ')) {
        if (field.startsWith("ticks="))
            ticks = field.mid(6).toLongLong();
        if (field.startsWith("ns="))
            ns = field.mid(3).toLongLong();
    }
    return {ticks, ns};
}

// A display number no server listens on, for xtrace's stand-in display.
QString freeDisplay()
{
    for (int number = 2800;; ++number)
        if (!QFile::exists(QString("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFile::exists(QString("/tmp/.X%1-lock").arg(number)))
            return QString(":%1").arg(number);
}

// From xtrace's log of the program's requests, in the order the server got
// them: for each window the program mapped, what it had set of the
// properties a window manager reads at that moment, and which of them it
// set again after.
struct MappedWindow {
    QString window;
    QStringList before;  // "NAME=value" as last set before MapWindow
    QStringList after;   // names set after MapWindow
};

QList<MappedWindow> mappedWindows(const QString& log)
{
    static const QRegularExpression request(
        R"re(Request\((\d+)\): \w+ .*?window=(0x[0-9a-f]+)(?: property=0x[0-9a-f]+\("(\w+)"\).*?data=(.*))?)re");
    const QStringList watched{"_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_DESKTOP"};
    QMap<QString, QMap<QString, QString>> set;  // window -> property -> value
    QMap<QString, qsizetype> mappedAt;
    QList<MappedWindow> mapped;
    for (const QString& line : log.split('\n')) {
        const QRegularExpressionMatch m = request.match(line);
        if (!m.hasMatch())
            continue;
        const QString window = m.captured(2);
        if (m.captured(1) == "8" && !mappedAt.contains(window)) {  // MapWindow
            mappedAt[window] = mapped.size();
            MappedWindow w{window, {}, {}};
            for (auto it = set[window].begin(); it != set[window].end(); ++it)
                w.before << it.key() + "=" + it.value();
            mapped << w;
        } else if (m.captured(1) == "18" && watched.contains(m.captured(3))) {  // ChangeProperty
            set[window][m.captured(3)] = m.captured(4);
            if (mappedAt.contains(window))
                mapped[mappedAt[window]].after << m.captured(3);
        }
    }
    return mapped;
}

// Every output of the dummy driver on, four by four over the screen, no two
// of the same size.
Layout sixteenMonitors()
{
    const int widths[] = {200, 240, 280, 304}, heights[] = {150, 180, 200, 238};
    Layout layout;
    for (int row = 0, y = 0; row < 4; y += heights[row++])
        for (int column = 0, x = 0; column < 4; x += widths[column++])
            layout << QRect(x, y, widths[column], heights[row]);
    return layout;
}

// Waits until every monitor of the layout shows corvalen-frame's clear
// night at its size; the pixels that differ on each otherwise.
QString awaitSkies(const DummyXorg& x, Pictures& pictures, const Layout& layout)
{
    const QList<QRect> monitors = monitorsOf(layout);
    QList<int> differing;
    const bool shown = waitUntil([&] {
        const QImage shot = x.rootShot();
        differing.clear();
        for (const QRect& m : monitors)
            differing << differingPixels(shot, m, pictures.of("clear", "night", m.size()));
        return std::all_of(differing.begin(), differing.end(), [](int d) { return d == 0; });
    });
    if (shown)
        return {};
    QString counts;
    for (int d : differing)
        counts += QString::number(d) + " ";
    return QString("%1: pixels unlike corvalen-frame's: %2").arg(describe(monitors), counts);
}

// openbox on the display, ready once it has taken in the windows already
// there, which it lists last of all its start-up: a window mapped before may
// be lost.
bool startOpenbox(const DummyXorg& x, QProcess& wm)
{
    wm.setProcessChannelMode(QProcess::MergedChannels);
    wm.setProcessEnvironment(x.environment());
    wm.start("openbox", {"--sm-disable"});
    return waitUntil([&] {
        QByteArray out;
        return x.run("xprop", {"-root", "_NET_CLIENT_LIST"}, &out) &&
               out.contains("_NET_CLIENT_LIST(WINDOW)");
    });
}

}  // namespace

class MonitorsTest : public QObject {
    Q_OBJECT

private slots:
    void eachMonitorShowsItsOwnSky_data();
    void eachMonitorShowsItsOwnSky();
    void wallpaperIsADesktopWindowPerMonitor();
    void wallpaperStaysBelowUnderOpenbox();
    void wallpaperPausesWhileCovered();
    void monitorsSwitchedOnAndOffInHasteEndRight_data();
    void monitorsSwitchedOnAndOffInHasteEndRight();
};

// clang-format off
void MonitorsTest::eachMonitorShowsItsOwnSky_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<QList<Layout>>("steps");
    const QRect big(0, 0, 1024, 768), small(1024, 0, 640, 480);
    const QList<Layout> moveResizeOff{{big, small}, {big, QRect(0, 768, 800, 600)}, {big, QRect()}};
    QTest::newRow("root: moved below, resized, switched off")
        << QStringList{"--root"} << false << moveResizeOff;
    QTest::newRow("root: one, then a second added")
        << QStringList{"--root"} << false
        << QList<Layout>{{QRect(0, 0, 800, 600), QRect()}, {QRect(0, 0, 800, 600), QRect(800, 0, 1024, 768)}};
    QTest::newRow("wallpaper: moved below, resized, switched off")
        << QStringList{"--wallpaper"} << true << moveResizeOff;
    QTest::newRow("full screen on all monitors: resized, switched off")
        << QStringList{"--fullscreen", "--all-monitors"} << true
        << QList<Layout>{{big, small}, {big, QRect(1024, 0, 800, 600)}, {big, QRect()}};
    const QList<Layout> sixteen{sixteenMonitors(), sixteenMonitors().mid(0, 2)};
    QTest::newRow("root: sixteen monitors, then two") << QStringList{"--root"} << false << sixteen;
    QTest::newRow("wallpaper: sixteen monitors, then two")
        << QStringList{"--wallpaper"} << true << sixteen;
    QTest::newRow("full screen on all monitors: sixteen, then two")
        << QStringList{"--fullscreen", "--all-monitors"} << true << sixteen;
}
// clang-format on

void MonitorsTest::eachMonitorShowsItsOwnSky()
{
    QFETCH(QStringList, args);
    QFETCH(bool, windowManager);
    QFETCH(QList<Layout>, steps);
    DummyXorg x;
    QVERIFY2(x.started(), qPrintable("Xorg with the dummy driver did not start: " + x.log()));
    QVERIFY2(x.setLayout(steps.first()), "xrandr could not set the first layout");
    QProcess wm;
    if (windowManager)
        QVERIFY2(startOpenbox(x, wm), qPrintable("openbox did not take the screen: " + wm.readAll()));
    // A clear night does not move: every frame is the same picture.
    Program run(x.environment(), args + QStringList{"--weather", "clear", "--time", "night"});
    Pictures pictures;
    for (qsizetype step = 0; step < steps.size(); ++step) {
        if (step > 0)
            QVERIFY2(x.setLayout(steps[step]), qPrintable(QString("step %1: xrandr").arg(step)));
        const QString failure = awaitSkies(x, pictures, steps[step]);
        QVERIFY2(failure.isEmpty(),
                 qPrintable(QString("step %1 (%2); %3").arg(step).arg(failure, run.errors())));
        QCOMPARE(run.program.state(), QProcess::Running);
    }
    if (args.first() != "--fullscreen") {
        run.signal(SIGTERM);
        QVERIFY2(run.endsWith(0), qPrintable(run.errors()));
    }
    if (windowManager) {
        wm.terminate();
        wm.waitForFinished(5000);
    }
}

void MonitorsTest::wallpaperIsADesktopWindowPerMonitor()
{
    DummyXorg x;
    QVERIFY2(x.started(), qPrintable("Xorg with the dummy driver did not start: " + x.log()));
    const Layout layout{QRect(0, 0, 1024, 768), QRect(1024, 0, 640, 480)};
    QVERIFY(x.setLayout(layout));
    {
        WatchingWindowManager wm(x.display());
        QVERIFY2(wm.valid(), "the test could not be the window manager");
        // Through xtrace, which logs every request in the order the server gets it.
        QTemporaryDir dir;
        const QString log = dir.filePath("requests");
        const QString traced = freeDisplay();
        QProcessEnvironment env = x.environment();
        env.insert("DISPLAY", traced);
        // xtrace loses the connection now and then on shared-memory completion
        // events: the window's properties are what is traced here, so neither the
        // sky nor the toolkit's window buffer goes through shared memory.
        env.insert("CORVALEN_DRAW", "toolkit");
        env.insert("QT_XCB_NO_MITSHM", "1");
        Program run(env, {"--wallpaper", "--weather", "clear", "--time", "day"});
        run.program.kill();  // only its environment was wanted
        run.program.waitForFinished(5000);
        run.program.setProcessEnvironment(env);
        run.program.start("xtrace",
                          {"-n", "-d", x.display(), "-D", traced, "-o", log, "--", CORVALEN_PATH,
                           "--wallpaper", "--weather", "clear", "--time", "day"});
        QVERIFY(run.program.waitForStarted(10000));
        QVERIFY2(waitUntil([&] {
                     wm.handleEvents();
                     return wm.mapped().size() >= 2;
                 }),
                 qPrintable("fewer than two windows asked to be mapped: " + run.errors()));
        QCOMPARE(wm.mapped().size(), 2);
        // Every property a window manager reads when asked to map the window
        // was set before the window asked, and not changed after.
        // The windows the window manager was asked to map: the sky's own child
        // windows inside them are mapped too, but no manager sees those.
        QStringList topLevels;
        for (const WatchingWindowManager::Seen& seen : wm.mapped())
            topLevels << QString("0x%1").arg(seen.window, 8, 16, QChar('0'));
        QFile requests(log);
        QList<MappedWindow> mapped;
        QVERIFY2(waitUntil([&] {
                     requests.open(QIODevice::ReadOnly);
                     mapped = mappedWindows(QString::fromLatin1(requests.readAll()));
                     requests.close();
                     mapped.removeIf(
                         [&](const MappedWindow& w) { return !topLevels.contains(w.window); });
                     return mapped.size() >= 2;
                 }),
                 "xtrace logged no two windows mapped");
        QCOMPARE(mapped.size(), 2);
        for (const MappedWindow& w : mapped) {
            const QString before = w.before.join(' ');
            QVERIFY2(before.contains(R"(_NET_WM_WINDOW_TYPE=0x)") &&
                         before.contains(R"(("_NET_WM_WINDOW_TYPE_DESKTOP");)"),
                     qPrintable(w.window + ": " + before));
            for (const char* state : {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY",
                                      "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
                QVERIFY2(before.contains(state), qPrintable(w.window + ": " + before));
            QVERIFY2(before.contains("_NET_WM_DESKTOP=0xffffffff"),
                     qPrintable(w.window + ": " + before));
            QVERIFY2(w.after.isEmpty(),
                     qPrintable(w.window + " set after mapping: " + w.after.join(' ')));
        }
        // And the window manager saw them so.
        for (const WatchingWindowManager::Seen& seen : wm.mapped()) {
            QCOMPARE(seen.types, QList<QString>{"_NET_WM_WINDOW_TYPE_DESKTOP"});
            QCOMPARE(seen.desktop, 0xFFFFFFFFu);
            QVERIFY2(!seen.takesFocus, "the wallpaper would take the focus");
        }
        // xtrace, a tool between the program and the server, loses the
        // connection now and then on large image requests: the traced run
        // is only for the requests. End the program, then xtrace.
        QFile children(QString("/proc/%1/task/%1/children").arg(run.program.processId()));
        if (children.open(QIODevice::ReadOnly))
            if (const pid_t program = children.readAll().trimmed().split(' ').first().toInt())
                ::kill(program, SIGKILL);
    }

    // The rest without xtrace, drawing as it always does.
    WatchingWindowManager wm(x.display());
    QVERIFY2(wm.valid(), "the test could not be the window manager again");
    Program run(x.environment(), {"--wallpaper", "--weather", "clear", "--time", "day"});
    QVERIFY2(waitUntil([&] {
                 wm.handleEvents();
                 return wm.mapped().size() >= 2;
             }),
             qPrintable("fewer than two windows asked to be mapped: " + run.errors()));
    // One window over each monitor.
    auto areas = [&] {
        wm.handleEvents();
        QList<QRect> found;
        for (const WatchingWindowManager::Seen& seen : wm.mapped())
            found << wm.geometry(seen.window);
        std::sort(found.begin(), found.end(), [](QRect a, QRect b) { return a.x() < b.x(); });
        return found;
    };
    QVERIFY2(waitUntil([&] { return areas() == layout; }), qPrintable(describe(areas())));

    // Clicks on the wallpaper reach the root window beneath, where desktops take them.
    wm.takeRootClicks();
    for (const QRect& monitor : layout) {
        QVERIFY(x.run("xdotool", {"mousemove", QString::number(monitor.center().x()),
                                  QString::number(monitor.center().y()), "click", "1"}));
        QVERIFY2(waitUntil([&] { return wm.takeRootClicks() > 0; }, 15000),
                 qPrintable(QString("a click on the wallpaper at %1,%2 did not reach the root")
                                .arg(monitor.center().x())
                                .arg(monitor.center().y())));
    }
    run.signal(SIGTERM);
    QVERIFY2(run.endsWith(0),
             qPrintable("the wallpaper did not end with 0 on SIGTERM: " + run.errors()));
}

void MonitorsTest::wallpaperStaysBelowUnderOpenbox()
{
    XServer x(640, 480);
    QVERIFY2(x.started(), "Xvfb did not start");
    // Mapped before openbox starts, which takes in the windows already
    // there: one mapped while it starts up may be left unmanaged and unseen.
    PlainXWindow normal(x.display(), QSize(200, 150));
    QVERIFY(normal.valid());
    QProcess wm;
    wm.setProcessChannelMode(QProcess::MergedChannels);
    wm.setProcessEnvironment(x.environment());
    wm.start("openbox", {"--sm-disable"});
    // Managed: openbox has framed the window and marked it so.
    QVERIFY2(waitUntil([&] {
                 QByteArray out;
                 return x.run("xprop", {"-id", QString("0x%1").arg(normal.id(), 0, 16), "WM_STATE"},
                              &out) &&
                        out.contains("Normal");
             }),
             qPrintable("openbox did not manage the normal window: " + wm.readAll()));
    auto rootShot = [&] {
        QByteArray png;
        x.run("import", {"-window", "root", "png:-"}, &png);
        return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
    };
    auto magenta = [](const QImage& shot) {
        QRect box;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (sameColour(shot.pixel(x, y), kBackground))
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    QRect window;
    QVERIFY(waitUntil([&] { return (window = magenta(rootShot())).size() == QSize(200, 150); }));

    // Started after the normal window, the wallpaper still goes under it.
    Program run(x.environment(), {"--wallpaper", "--weather", "clear", "--time", "day"});
    const QRgb daySky = qRgb(0, 255, 255);
    // A point of the wallpaper outside the normal window and its frame.
    const QPoint outside = window.right() < 500 ? QPoint(600, 460) : QPoint(20, 460);
    auto below = [&] {
        const QImage shot = rootShot();
        return sameColour(shot.pixel(outside), daySky) && magenta(shot) == window;
    };
    QVERIFY2(waitUntil(below), "the wallpaper did not show beside the normal window");
    // Clicked, the wallpaper neither rises nor takes the focus; clicked
    // after the normal window, neither.
    QVERIFY(x.run("xdotool", {"mousemove", QString::number(outside.x()),
                              QString::number(outside.y()), "click", "1"}));
    QVERIFY(x.run("xdotool", {"mousemove", QString::number(window.center().x()),
                              QString::number(window.center().y()), "click", "1"}));
    QVERIFY(x.run("xdotool", {"mousemove", QString::number(outside.x()),
                              QString::number(outside.y()), "click", "1", "click", "1"}));
    QTest::qWait(300);  // what a raise would take to show; the check below also polls
    QVERIFY2(waitUntil(below, 5000), "the wallpaper rose over the normal window");
    QByteArray active;
    x.run("xdotool", {"getactivewindow"}, &active);
    QByteArray wallpapers;
    x.run("xdotool", {"search", "--name", "^Corvalen wallpaper$"}, &wallpapers);
    QVERIFY(!wallpapers.trimmed().isEmpty());
    QVERIFY2(active.trimmed().isEmpty() || !wallpapers.contains(active.trimmed()),
             "the wallpaper took the focus");
    run.signal(SIGINT);
    QVERIFY2(run.endsWith(0), qPrintable(run.errors()));
    wm.terminate();
    wm.waitForFinished(5000);
}

void MonitorsTest::wallpaperPausesWhileCovered()
{
    XServer x(320, 240);
    QVERIFY2(x.started(), "Xvfb did not start");
    QTemporaryDir dir;
    const QString stats = dir.filePath("stats");
    QProcessEnvironment env = x.environment();
    env.insert("CORVALEN_FRAME_STATS", stats);
    Program run(env, {"--wallpaper", "--weather", "rain"});
    QVERIFY2(waitUntil([&] { return ticksWritten(stats).first > 10; }), qPrintable(run.errors()));
    // Paused: two writes of the statistics in a row with the same ticks.
    auto paused = [&, last = std::pair<long long, long long>{-1, -1}]() mutable {
        const auto now = ticksWritten(stats);
        const bool same = now.second != last.second && now.first == last.first;
        if (now.second != last.second)
            last = now;
        return same;
    };
    {
        PlainXWindow cover(x.display(), QSize(320, 240));  // over the whole screen
        QVERIFY(cover.valid());
        QVERIFY2(waitUntil(paused, 20000),
                 "frames went on behind a window over the whole wallpaper");
    }
    // Uncovered, it goes on.
    const long long before = ticksWritten(stats).first;
    QVERIFY2(waitUntil([&] { return ticksWritten(stats).first > before + 10; }, 20000),
             "frames did not come back once uncovered");
    run.signal(SIGTERM);
    QVERIFY(run.endsWith(0));
}

// clang-format off
void MonitorsTest::monitorsSwitchedOnAndOffInHasteEndRight_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("root") << QStringList{"--root"} << false;
    QTest::newRow("wallpaper") << QStringList{"--wallpaper"} << true;
    QTest::newRow("full screen on all monitors") << QStringList{"--fullscreen", "--all-monitors"} << true;
}
// clang-format on

void MonitorsTest::monitorsSwitchedOnAndOffInHasteEndRight()
{
    // Four monitors, two of them switched off and on again 25 times each
    // way, 50 switches in about ten seconds, with no wait for the program
    // between: whatever it saw on the way, it ends with the right
    // sky on every monitor.
    QFETCH(QStringList, args);
    QFETCH(bool, windowManager);
    DummyXorg x;
    QVERIFY2(x.started(), qPrintable("Xorg with the dummy driver did not start: " + x.log()));
    const Layout all{QRect(0, 0, 512, 384), QRect(512, 0, 512, 384), QRect(0, 384, 400, 384),
                     QRect(400, 384, 624, 384)};
    const Layout half{all[0], QRect(), QRect(), all[3]};
    QVERIFY(x.setLayout(half));  // the modes made once, before the clock runs
    QVERIFY(x.setLayout(all));
    QProcess wm;
    if (windowManager)
        QVERIFY2(startOpenbox(x, wm), qPrintable("openbox did not take the screen: " + wm.readAll()));
    Program run(x.environment(), args + QStringList{"--weather", "clear", "--time", "night"});
    Pictures pictures;
    QString failure = awaitSkies(x, pictures, all);
    QVERIFY2(failure.isEmpty(), qPrintable("at the start: " + failure + "; " + run.errors()));
    QElapsedTimer clock;
    clock.start();
    for (int n = 0; n < 50; ++n) {
        QVERIFY2(x.setLayout(n % 2 == 0 ? half : all), qPrintable(QString("switch %1").arg(n)));
        QTest::qWait(200);  // fifty in ten seconds: the program is often midway
    }
    qInfo("50 switches in %lld ms", static_cast<long long>(clock.elapsed()));
    QCOMPARE(run.program.state(), QProcess::Running);
    failure = awaitSkies(x, pictures, all);
    QVERIFY2(failure.isEmpty(), qPrintable("after the switches: " + failure + "; " + run.errors()));
    // And once more to half, the last state it is left in.
    QVERIFY(x.setLayout(half));
    failure = awaitSkies(x, pictures, half);
    QVERIFY2(failure.isEmpty(), qPrintable("switched off at last: " + failure + "; " + run.errors()));
    QCOMPARE(run.program.state(), QProcess::Running);
    if (args.first() != "--fullscreen") {
        run.signal(SIGTERM);
        QVERIFY2(run.endsWith(0), qPrintable(run.errors()));
    }
    if (windowManager) {
        wm.terminate();
        wm.waitForFinished(5000);
    }
}

QTEST_GUILESS_MAIN(MonitorsTest)
#include "monitors_test.moc"
