/*
 * Picks the display for --wallpaper from the environment and runs the wallpaper there. On X11 it
 * reuses runSkyPerMonitor with one WallpaperSurface per monitor. On Wayland it opens a connection
 * of its own, sets up the scene, loop and schedule itself, and lets WaylandBackgrounds give each
 * output a background. Both paths stop the tick timer before they exit the event loop.
 */
#include "wallpaper_mode.h"

#include "command_line.h"
#include "frame_loop.h"
#include "frame_stats.h"
#include "random_source.h"
#include "scene_schedule.h"
#include "scene_state.h"
#include "sky_per_monitor.h"
#include "termination_signals.h"
#include "wallpaper_surface.h"
#include "wayland_backgrounds.h"
#include "wayland_connection.h"
#include "x11_window_check.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace corvalen {

namespace {

// An empty value counts as unset, so DISPLAY="" is treated like a missing DISPLAY.
bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

int runOnX11(const CommandLine& line, RandomSource& random, TerminationSignals& termination)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The environment chose X11 but the application is not on xcb, so the run ends with status 1.
    if (!x11 || !x11->connection()) {
        std::fputs("corvalen: --wallpaper needs an X11 desktop, and this display is not X11\n",
                   stderr);
        return 1;
    }
    xcb_connection_t* connection = x11->connection();

    return runSkyPerMonitor(connection, defaultRootWindow(connection), line, random, termination,
                            [connection](const QRect& pixels) {
                                return std::make_unique<WallpaperSurface>(connection, pixels);
                            });
}

int runOnWayland(const CommandLine& line, RandomSource& random, TerminationSignals& termination)
{
    std::string why;
    const auto connection = WaylandConnection::open(&why);
    if (!connection) {
        std::fprintf(stderr, "corvalen: --wallpaper: %s\n", why.c_str());
        return 1;
    }
    // This is the same setup as runSkyPerMonitor: seed from the clock, pick a random scene, then
    // apply the command-line options.
    SceneState scene;
    random.seedFromClock();
    PickRandomScene(scene, random);
    line.scene.applyTo(scene);
    FrameLoop loop(scene, random);
    SceneSchedule schedule(scheduleOptionsOf(line), loopTarget(scene, random, loop));
    schedule.start();
    // The backgrounds are made after the loop exists, because they add their surfaces to it.
    const auto backgrounds = WaylandBackgrounds::create(*connection, loop, &why);
    if (!backgrounds) {
        std::fprintf(stderr, "corvalen: --wallpaper: %s\n", why.c_str());
        return 1;
    }
    // A broken compositor connection ends with status 1, while a signal ends with status 0.
    QObject::connect(connection.get(), &WaylandConnection::broken, &loop, [&loop] {
        loop.timer()->stop();
        std::fputs("corvalen: the Wayland compositor closed the connection\n", stderr);
        QCoreApplication::exit(1);
    });
    QObject::connect(&termination, &TerminationSignals::received, &loop, [&loop] {
        loop.timer()->stop();
        QCoreApplication::exit(0);
    });
    termination.watch();

    // Frame statistics are collected only when CORVALEN_FRAME_STATS names a file.
    std::unique_ptr<FrameStats> stats;
    if (const QString path = qEnvironmentVariable("CORVALEN_FRAME_STATS"); !path.isEmpty())
        stats = std::make_unique<FrameStats>(loop, path);
    return QCoreApplication::exec();
}

}  // namespace

std::optional<WallpaperDisplay> chooseWallpaperDisplay(std::string* why)
{
    // Wayland is checked first, so a session that sets both WAYLAND_DISPLAY and DISPLAY uses
    // Wayland.
    if (isSet("WAYLAND_DISPLAY") || isSet("WAYLAND_SOCKET"))
        return WallpaperDisplay::Wayland;
    if (isSet("DISPLAY"))
        return WallpaperDisplay::X11;
    // why may be null, and then the reason is simply dropped.
    if (why)
        *why = "--wallpaper needs a desktop: neither WAYLAND_DISPLAY nor DISPLAY is set";
    return std::nullopt;
}

int runWallpaper(WallpaperDisplay display, const CommandLine& line, RandomSource& random,
                 TerminationSignals& termination)
{
    return display == WallpaperDisplay::Wayland ? runOnWayland(line, random, termination)
                                                : runOnX11(line, random, termination);
}

}  // namespace corvalen
