#include "wallpaper_mode.h"

#include "command_line.h"
#include "frame_loop.h"
#include "frame_stats.h"
#include "monitor_surfaces.h"
#include "random_source.h"
#include "scene_state.h"
#include "termination_signals.h"
#include "wallpaper_surface.h"
#include "x11_monitors.h"
#include "x11_window_check.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace corvalen {

int runWallpaper(const CommandLine& line, RandomSource& random, TerminationSignals& termination)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        std::fputs("corvalen: --wallpaper needs an X11 desktop, and this display is not X11\n",
                   stderr);
        return 1;
    }
    xcb_connection_t* connection = x11->connection();

    SceneState scene;
    random.seedFromClock();
    PickRandomScene(scene, random);
    line.scene.applyTo(scene);
    FrameLoop loop(scene, random);
    X11MonitorWatch monitors(connection, defaultRootWindow(connection));
    MonitorSurfaces skies(loop, [connection](const QRect& pixels) {
        return std::make_unique<WallpaperSurface>(connection, pixels);
    });
    skies.follow(monitors.monitors());
    QObject::connect(&monitors, &X11MonitorWatch::changed, &loop,
                     [&] { skies.follow(monitors.monitors()); });
    QObject::connect(&termination, &TerminationSignals::received, &loop, [&loop] {
        loop.timer()->stop();
        QCoreApplication::exit(0);
    });
    termination.watch();
    loop.timer()->start();

    std::unique_ptr<FrameStats> stats;
    if (const QString path = qEnvironmentVariable("CORVALEN_FRAME_STATS"); !path.isEmpty())
        stats = std::make_unique<FrameStats>(loop, path);
    return QCoreApplication::exec();
}

}  // namespace corvalen
