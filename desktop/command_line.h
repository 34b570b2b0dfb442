#pragma once

#include "geo_place.h"
#include "scene_names.h"
#include "wall_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvalen {

// How the program was asked to run.
enum class RunMode {
    Window,      // no options: the window with its menus
    FullScreen,  // the same window, full screen from the start
    Root,        // the screen saver's window, or the root window
    WindowId,    // the sky alone in a given X window
    Wallpaper,   // the sky as the desktop's background, one window per monitor
    Help,
    Version,
};

struct CommandLine {
    RunMode mode = RunMode::Window;
    std::string windowId;      // --window-id's value, as given: checked once X is open
    bool allMonitors = false;  // a sky on every monitor (--root and --wallpaper always do)
    SceneChoice scene;         // --weather and --time
    bool followSun = false;    // --time sun: the time of day is the sun's
    std::optional<GeoPlace> location;  // --location; with --time sun only
    std::optional<WallTime> at;        // --at: the sun's clock starts there
    int shuffleMinutes = 0;            // --shuffle: a new random pick this often; 0 for never
    std::string error;         // a usage error (exit status 2), empty when none
};

// The longest --shuffle, in minutes: a day.
inline constexpr int kLongestShuffle = 1440;

// Reads the arguments after the program's name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// An X window id written in decimal or in hexadecimal after 0x; nothing for
// anything else, for 0 and for values beyond 32 bits.
std::optional<std::uint32_t> parseWindowId(std::string_view text);

// What --help prints.
std::string usageText();

}  // namespace corvalen
