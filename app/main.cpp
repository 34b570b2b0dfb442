#include "app_icon.h"
#include "app_identity.h"
#include "command_line.h"
#include "display_check.h"
#include "random_source.h"
#include "screen_saver_mode.h"
#include "termination_signals.h"
#include "wallpaper_mode.h"
#include "window_mode.h"

#include <QApplication>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace corvalen;

    const CommandLine line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!line.error.empty()) {
        std::fprintf(stderr, "corvalen: %s\n", line.error.c_str());
        return 2;
    }
    if (line.mode == RunMode::Help || line.mode == RunMode::Version) {
        if (line.mode == RunMode::Help)
            std::fputs(usageText().c_str(), stdout);
        else
            std::printf("corvalen %s\n", kAppVersion);
        return 0;
    }
    const bool foreignWindow = line.mode == RunMode::Root || line.mode == RunMode::WindowId;
    if (foreignWindow) {
        // The window ids are X11's, also in a Wayland session (XWayland's).
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            std::fputs(
                "corvalen: --root and --window-id draw into X11 windows, and DISPLAY "
                "is not set\n",
                stderr);
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    const bool wallpaper = line.mode == RunMode::Wallpaper;
    if (wallpaper) {
        // A desktop's background is a window the X11 window manager keeps
        // under the others. Wayland has that only in the layer-shell
        // protocol, which Debian 12's Qt 6 does not offer.
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            std::fputs(
                "corvalen: --wallpaper needs an X11 desktop (DISPLAY is not set); on Wayland "
                "this Qt has no layer-shell to put a window under the others\n",
                stderr);
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    if (const auto reason = missingDisplayReason()) {
        std::fprintf(stderr, "corvalen: %s\n", reason->c_str());
        return 1;
    }
    // Made before the application object, whose threads inherit the mask.
    std::optional<TerminationSignals> termination;
    if (foreignWindow || wallpaper)
        termination.emplace();

    QApplication::setApplicationName(kAppName);
    QApplication::setApplicationVersion(kAppVersion);
    QApplication::setDesktopFileName(kDesktopId);
    quietStartupMessages();
    QApplication app(argc, argv);
    restoreQtMessages();
    QApplication::setWindowIcon(appIcon());

    DefaultRandomSource random;
    if (foreignWindow)
        return runInForeignWindow(line, random, *termination);
    if (wallpaper)
        return runWallpaper(line, random, *termination);

    return runWindow(line, random);
}
