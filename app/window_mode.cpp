#include "window_mode.h"

#include "command_line.h"
#include "form1.h"
#include "frame_stats.h"
#include "full_screen_keys.h"
#include "monitor_surfaces.h"
#include "scene_schedule.h"
#include "screen_lock_watch.h"
#include "screen_surfaces.h"
#include "window_manager_check.h"
#include "x11_window_check.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

#include <memory>

namespace corvalen {

int runWindow(const CommandLine& line, RandomSource& random)
{
    Form1 window(random);
    window.chooseScene(line.scene);
    // The sun and the shuffle change the scene as the menu does; a time
    // chosen by hand takes over from the sun.
    SceneSchedule schedule(scheduleOptionsOf(line),
                           {[&window](TimeOfDay time) { window.showTimeOfDay(time); },
                            [&window] { window.pickRandomScene(); }});
    QObject::connect(&window, &Form1::timeChosen, &schedule, &SceneSchedule::stopFollowingSun);
    schedule.start();
    // Without a window manager that does it (a kiosk), full screen by hand.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* connection = x11->connection();
        window.fullScreen().setManagerCheck([connection] {
            return windowManagerFullScreens(connection, defaultRootWindow(connection));
        });
    }
    if (line.mode == RunMode::FullScreen)
        window.fullScreen().enter();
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
        auto follow = [&others, handle] {
            // The window's own state: the widget learns of a change only
            // after the window has signalled it.
            const bool fullScreen = handle->windowStates() & Qt::WindowFullScreen;
            others.follow(fullScreen ? screenAreasBut(handle->screen()) : std::vector<QRect>{});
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
