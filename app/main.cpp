/*
 * Program entry: parses the arguments, fills in a location from the time zone when the sun is to
 * be followed, and answers help and version. It then picks the Qt platform for the run mode, which
 * must happen before the application object reads the environment. Status 2 marks a bad command
 * line or zone, and status 1 marks a display that cannot be used. The foreign-window and wallpaper
 * modes also set up termination signals before the application exists, and each mode then runs
 * through its own run function.
 */
#include "app_icon.h"
#include "app_identity.h"
#include "command_line.h"
#include "display_check.h"
#include "random_source.h"
#include "screen_saver_mode.h"
#include "termination_signals.h"
#include "wallpaper_mode.h"
#include "window_mode.h"
#include "zone_place.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace corvalen;

    // argv[0], the program's own name, is left out.
    CommandLine line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!line.error.empty()) {
        std::fprintf(stderr, "corvalen: %s\n", line.error.c_str());
        return 2;
    }
    if (line.followSun && !line.location) {
        // Without --location, the sun is followed where the time zone is.
        const ZonePlace zone = placeOfSystemZone(std::getenv("TZ"), ZoneFiles{});
        // A zone without a place is reported with status 2, like a bad argument.
        if (!zone.place) {
            std::fprintf(stderr, "corvalen: %s\n", zone.error.c_str());
            return 2;
        }
        line.location = zone.place;
    }
    // Help and version return before any display check, so they work with no display at all.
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
        // Forces the X11 plugin, so the root and window ids refer to X11 windows even in a Wayland
        // session.
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    std::optional<WallpaperDisplay> wallpaper;
    if (line.mode == RunMode::Wallpaper) {
        std::string why;
        wallpaper = chooseWallpaperDisplay(&why);
        if (!wallpaper) {
            std::fprintf(stderr, "corvalen: %s\n", why.c_str());
            return 1;
        }
        // On Wayland the sky has a connection of its own and the toolkit
        // shows no window; on X11 it draws through the toolkit's connection.
        qputenv("QT_QPA_PLATFORM",
                *wallpaper == WallpaperDisplay::Wayland ? "offscreen" : "xcb");
    }
    // QT_QPA_PLATFORM is already set for the foreign-window and wallpaper modes by now, so this
    // check stops only the plain window mode.
    if (const auto reason = missingDisplayReason()) {
        std::fprintf(stderr, "corvalen: %s\n", reason->c_str());
        return 1;
    }
    // Made before the application object, whose threads inherit the mask.
    std::optional<TerminationSignals> termination;
    // Both of those modes dereference termination below, so it must exist whenever either holds.
    if (foreignWindow || wallpaper)
        termination.emplace();

    QApplication::setApplicationName(kAppName);
    QApplication::setApplicationVersion(kAppVersion);
    QApplication::setDesktopFileName(kDesktopId);
    // The quiet handler covers only the QApplication constructor, where the platform plugin loads;
    // messages after that go to Qt's default handler again.
    quietStartupMessages();
    QApplication app(argc, argv);
    restoreQtMessages();
    QApplication::setWindowIcon(appIcon());

    DefaultRandomSource random;
    if (foreignWindow)
        return runInForeignWindow(line, random, *termination);
    if (wallpaper)
        return runWallpaper(*wallpaper, line, random, *termination);

    return runWindow(line, random);
}
