#include "window_mode.h"

#include "command_line.h"
#include "form1.h"
#include "frame_stats.h"
#include "monitor_surfaces.h"
#include "screen_lock_watch.h"
#include "screen_surfaces.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

#include <memory>

namespace corvalen {

int runWindow(const CommandLine& line, RandomSource& random)
{
    Form1 window(random);
    window.chooseScene(line.scene);
    if (line.mode == RunMode::FullScreen)
        window.showFullScreen();
    else
        window.show();
    // No frames behind a lock screen either.
    ScreenLockWatch lockWatch(*window.timer(), window, QDBusConnection::sessionBus(),
                              QDBusConnection::systemBus());

    // --all-monitors: while the window is full screen, the same sky, from
    // the same frame loop, covers every other monitor.
    MonitorSurfaces others(window.loop(), [](const QRect& area) {
        return std::make_unique<ScreenSurface>(area);
    });
    if (line.allMonitors) {
        QWindow* handle = window.windowHandle();
        auto follow = [&others, &window, handle] {
            others.follow(window.isFullScreen() ? screenAreasBut(handle->screen())
                                                : std::vector<QRect>{});
        };
        auto watchScreen = [&window, follow](QScreen* screen) {
            QObject::connect(screen, &QScreen::geometryChanged, &window, follow);
        };
        for (QScreen* screen : QGuiApplication::screens())
            watchScreen(screen);
        QObject::connect(qApp, &QGuiApplication::screenAdded, &window, [=](QScreen* screen) {
            watchScreen(screen);
            follow();
        });
        QObject::connect(qApp, &QGuiApplication::screenRemoved, &window, follow);
        QObject::connect(handle, &QWindow::screenChanged, &window, follow);
        QObject::connect(handle, &QWindow::windowStateChanged, &window, follow);
        follow();
    }

    std::unique_ptr<FrameStats> stats;
    if (const QString path = qEnvironmentVariable("CORVALEN_FRAME_STATS"); !path.isEmpty())
        stats = std::make_unique<FrameStats>(window.loop(), path);
    return QApplication::exec();
}

}  // namespace corvalen
