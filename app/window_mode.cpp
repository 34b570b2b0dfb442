#include "window_mode.h"

#include "command_line.h"
#include "form1.h"
#include "frame_stats.h"
#include "screen_lock_watch.h"

#include <QApplication>

#include <memory>

namespace corvalen {

int runWindow(const CommandLine& line, RandomSource& random)
{
    Form1 window(random);
    if (line.mode == RunMode::FullScreen)
        window.showFullScreen();
    else
        window.show();
    // No frames behind a lock screen either.
    ScreenLockWatch lockWatch(*window.timer(), window, QDBusConnection::sessionBus(),
                              QDBusConnection::systemBus());

    std::unique_ptr<FrameStats> stats;
    if (const QString path = qEnvironmentVariable("CORVALEN_FRAME_STATS"); !path.isEmpty())
        stats = std::make_unique<FrameStats>(window.loop(), path);
    return QApplication::exec();
}

}  // namespace corvalen
