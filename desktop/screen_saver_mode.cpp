/*
 * Runs the sky in an X window this program did not create. The window comes from --window-id, else
 * from XSCREENSAVER_WINDOW, else the default root window, and adoptForeignWindow checks it and
 * reports its size. A root window is handed to runSkyPerMonitor with one RootMonitorSurface per
 * monitor. Any other window gets a single ForeignWindowSky, with its scene schedule, a resize and
 * destroy watch and termination handling wired here before exec(). Every object the lambdas
 * capture lives on this function's stack until exec() returns, so those references stay valid for
 * the whole event loop.
 */
#include "screen_saver_mode.h"

#include "command_line.h"
#include "foreign_window_sky.h"
#include "foreign_window_watch.h"
#include "frame_stats.h"
#include "root_monitor_surface.h"
#include "scene_schedule.h"
#include "sky_per_monitor.h"
#include "termination_signals.h"
#include "x11_window_check.h"

#include <QGuiApplication>
#include <QWindow>

#include <cstdio>
#include <memory>
#include <string>
#include <variant>

namespace corvalen {

namespace {

// Prints the reason with the program's prefix and returns status 1, so each refusal is a single
// return statement.
int refuse(const std::string& why)
{
    std::fprintf(stderr, "corvalen: %s\n", why.c_str());
    return 1;
}

}  // namespace

int runInForeignWindow(const CommandLine& line, RandomSource& random,
                       TerminationSignals& termination)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Both a platform with no X11 interface and one without an xcb connection end here.
    if (!x11 || !x11->connection())
        return refuse("--root and --window-id draw into X11 windows, and this display is not X11");
    xcb_connection_t* connection = x11->connection();

    xcb_window_t id = XCB_WINDOW_NONE;
    // --window-id wins over the environment, and an id that does not parse stops the run instead
    // of falling back to the root.
    if (line.mode == RunMode::WindowId) {
        const auto parsed = parseWindowId(line.windowId);
        if (!parsed)
            return refuse("'" + line.windowId + "' is not an X window id (decimal or 0x hex)");
        id = *parsed;
    } else if (const QByteArray given = qgetenv("XSCREENSAVER_WINDOW"); !given.isEmpty()) {
        // The screen saver daemon names the window it made for its module.
        const auto parsed = parseWindowId(given.toStdString());
        if (!parsed)
            return refuse("XSCREENSAVER_WINDOW '" + given.toStdString() +
                          "' is not an X window id (decimal or 0x hex)");
        id = *parsed;
    } else {
        // Neither source named a window, so the sky draws on the root window that
        // defaultRootWindow returns.
        id = defaultRootWindow(connection);
    }

    const auto adopted = adoptForeignWindow(connection, id);
    // adoptForeignWindow yields either a reason or the window's size; a reason ends the run with
    // status 1.
    if (const auto* why = std::get_if<std::string>(&adopted))
        return refuse(*why);
    const QSize size = std::get<QSize>(adopted);
    // This compares the id with the default root, so an XSCREENSAVER_WINDOW or --window-id that
    // names the root also gets one sky per monitor.
    if (id == defaultRootWindow(connection)) {
        // The wrapper only names the window: deleting it leaves the window alone.
        const std::unique_ptr<QWindow> rootWindow(QWindow::fromWinId(id));
        return runSkyPerMonitor(connection, id, line, random, termination,
                                [&rootWindow](const QRect& pixels) {
                                    // Every monitor's surface is built on the same root QWindow.
                                    // rootWindow outlives these calls because runSkyPerMonitor
                                    // returns only after the event loop ends.
                                    return std::make_unique<RootMonitorSurface>(rootWindow.get(),
                                                                                pixels);
                                });
    }

    // The wrapper only names the window: deleting it leaves the window alone.
    const std::unique_ptr<QWindow> foreign(QWindow::fromWinId(id));
    ForeignWindowSky sky(random, foreign.get(), size, nullptr, line.scene);
    // The schedule changes scenes through the sky's scene target. It is started before exec() so
    // its timing is already running when the loop begins.
    SceneSchedule schedule(scheduleOptionsOf(line), sky.sceneTarget(random));
    schedule.start();
    ForeignWindowWatch watch(id, size);
    // A resize of the foreign window refits the sky to the new size.
    QObject::connect(&watch, &ForeignWindowWatch::windowResized, &sky, &ForeignWindowSky::fitTo);
    // The destroyed window is a normal end: the ticks stop first, so no frame is drawn into a
    // window that is gone, and then exec() returns 0.
    QObject::connect(&watch, &ForeignWindowWatch::windowDestroyed, &sky, [&sky] {
        sky.timer()->stop();
        QCoreApplication::exit(0);
    });
    QObject::connect(&termination, &TerminationSignals::received, &sky, [&sky] {
        sky.timer()->stop();
        QCoreApplication::exit(0);
    });
    // Watching starts only after the handler above is connected, so no signal is read before
    // anything listens.
    termination.watch();

    std::unique_ptr<FrameStats> stats;
    // Frame statistics are collected only when CORVALEN_FRAME_STATS names a file. stats is
    // declared before exec(), so it lasts for the whole loop.
    if (const QString path = qEnvironmentVariable("CORVALEN_FRAME_STATS"); !path.isEmpty())
        stats = std::make_unique<FrameStats>(sky.loop(), path);
    return QCoreApplication::exec();
}

}  // namespace corvalen
