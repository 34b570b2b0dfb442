#include "wallpaper_mode.h"

#include "sky_per_monitor.h"
#include "wallpaper_surface.h"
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

    return runSkyPerMonitor(connection, defaultRootWindow(connection), line, random, termination,
                            [connection](const QRect& pixels) {
                                return std::make_unique<WallpaperSurface>(connection, pixels);
                            });
}

}  // namespace corvalen
