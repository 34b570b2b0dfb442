#pragma once

#include <optional>
#include <string>

namespace corvalen {

struct CommandLine;
class RandomSource;
class TerminationSignals;

// Where --wallpaper draws: a Wayland compositor when the environment names
// one (WAYLAND_DISPLAY or WAYLAND_SOCKET), else the X11 desktop in DISPLAY.
enum class WallpaperDisplay { Wayland, X11 };
// Nothing, with why, when the environment names neither.
std::optional<WallpaperDisplay> chooseWallpaperDisplay(std::string* why);

// The sky as the desktop's background, on every monitor, following
// monitors as they come, go and change, until SIGTERM or SIGINT (status 0).
// On X11 one window per monitor that the window manager keeps under the
// others (the application object on xcb); on Wayland one background layer
// surface per output (the application object on any platform: the sky has
// a connection of its own).
int runWallpaper(WallpaperDisplay display, const CommandLine& line, RandomSource& random,
                 TerminationSignals& termination);

}  // namespace corvalen
