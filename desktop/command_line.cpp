/*
 * Turns the program's argument list into a CommandLine holding a run mode, a starting scene,
 * sun-following settings and a shuffle period, or an error message. parseCommandLine walks the
 * arguments once, using small lambdas that pick the single mode, read "--name value" or
 * "--name=value" options and refuse an option seen twice. The first failure stops the walk and
 * returns the partly filled line with its error set. After the walk it checks that --location and
 * --at come with --time sun, and folds --all-monitors into the mode. parseWindowId reads an X
 * window id in decimal or 0x hex, and usageText builds the help text.
 */
#include "command_line.h"

#include <charconv>

namespace corvalen {

namespace {

// Quoted in the error when a second mode is given.
constexpr std::string_view kModes = "--fullscreen, --root, --window-id and --wallpaper";

// A whole number of minutes from 1 to kLongestShuffle, digits only.
std::optional<int> parseMinutes(std::string_view text)
{
    // Four digits at most keep minutes * 10 + digit far from int overflow before the range check.
    // Leading zeros are plain digits, so "0030" reads as 30.
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    int minutes = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // "90" gives 0 * 10 + 9 = 9, then 9 * 10 + 0 = 90.
        minutes = minutes * 10 + (c - '0');
    }
    if (minutes < 1 || minutes > kLongestShuffle)
        return std::nullopt;
    return minutes;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args)
{
    CommandLine line;
    bool modeGiven = false;
    // All modes share one slot, so "--root --fullscreen" fails at "--fullscreen", with the error
    // naming it.
    auto chooseMode = [&](RunMode mode, std::string_view option) {
        if (modeGiven) {
            line.error = "'" + std::string(option) + "' after another mode: give only one of " +
                         std::string(kModes);
            return false;
        }
        modeGiven = true;
        line.mode = mode;
        return true;
    };
    // The views point into args or at string literals, so they stay valid for the whole walk.
    std::vector<std::string_view> given;  // the options given so far, by name
    // "--name value" or "--name=value": true when args[i] is the option,
    // with the value (or the error) set.
    std::string value;
    // The '=' test keeps "--weatherx" from matching "--weather". A bare name with nothing after it
    // still returns true, with line.error set, so every caller checks the error before using
    // value. "--weather=" yields an empty value for the caller to judge.
    auto valueOption = [&](std::size_t& i, std::string_view name, std::string_view what) {
        const std::string_view arg = args[i];
        if (arg != name &&
            !(arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '='))
            return false;
        // "--time=day" takes "day" from the same argument. "--time day" advances i to "day", so
        // the loop's ++i moves past the value.
        if (arg != name)
            value = arg.substr(name.size() + 1);
        else if (i + 1 < args.size())
            value = args[++i];
        else
            line.error = std::string(name) + " needs " + std::string(what);
        return true;
    };
    // Returns false with the error set when the name is already in given; otherwise it records the
    // name.
    auto once = [&](std::string_view name) {
        for (std::string_view seen : given)
            if (seen == name) {
                line.error = "'" + std::string(name) + "' given twice";
                return false;
            }
        given.push_back(name);
        return true;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A fresh CommandLine drops whatever was read before. An error in an earlier argument has
        // already returned, though, so "--bogus --help" reports the error.
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            // Asking for help or the version answers that and nothing else.
            CommandLine answer;
            answer.mode = arg == "--version" ? RunMode::Version : RunMode::Help;
            return answer;
        }
        if (arg == "--fullscreen") {
            if (!chooseMode(RunMode::FullScreen, arg))
                return line;
        } else if (arg == "--root") {
            if (!chooseMode(RunMode::Root, arg))
                return line;
        } else if (arg == "--wallpaper") {
            if (!chooseMode(RunMode::Wallpaper, arg))
                return line;
        } else if (arg == "--all-monitors") {
            // A plain flag, passed through once only to refuse it twice.
            if (!once(arg))
                return line;
            line.allMonitors = true;
        } else if (valueOption(i, "--window-id", "a window id (decimal or 0x hex)")) {
            // Being a mode, a second --window-id is refused by chooseMode rather than once. The id
            // is kept as text here.
            if (!line.error.empty() || !chooseMode(RunMode::WindowId, "--window-id"))
                return line;
            line.windowId = value;
        } else if (valueOption(i, "--weather", "a weather name")) {
            if (!line.error.empty() || !once("--weather"))
                return line;
            line.scene.weather = valueNamed(kWeatherNames, kWeatherKinds, value);
            if (!line.scene.weather) {
                line.error = "--weather '" + value + "' is not one of " +
                             namesOf(kWeatherNames, kWeatherKinds, ", ");
                return line;
            }
        } else if (valueOption(i, "--time", "a time of day")) {
            if (!line.error.empty() || !once("--time"))
                return line;
            // The sun name sets followSun and leaves scene.time empty.
            if (isSunName(value)) {
                line.followSun = true;
                continue;
            }
            line.scene.time = valueNamed(kTimeNames, kTimesOfDay, value);
            if (!line.scene.time) {
                line.error = "--time '" + value + "' is not one of " +
                             namesOf(kTimeNames, kTimesOfDay, ", ") + " or " +
                             std::string(kSunName);
                return line;
            }
        } else if (valueOption(i, "--location", "LAT,LON")) {
            if (!line.error.empty() || !once("--location"))
                return line;
            ParsedPlace parsed = parseLocation(value);
            if (!parsed.place) {
                line.error = parsed.error;
                return line;
            }
            line.location = parsed.place;
        } else if (valueOption(i, "--at", "a date and time")) {
            if (!line.error.empty() || !once("--at"))
                return line;
            ParsedInstant parsed = parseInstant(value, "--at");
            if (!parsed.instant) {
                line.error = parsed.error;
                return line;
            }
            line.at = parsed.instant;
        } else if (valueOption(i, "--shuffle", "a number of minutes")) {
            if (!line.error.empty() || !once("--shuffle"))
                return line;
            const auto minutes = parseMinutes(value);
            if (!minutes) {
                line.error = "--shuffle '" + value + "' is not a whole number of minutes from 1 to " +
                             std::to_string(kLongestShuffle);
                return line;
            }
            line.shuffleMinutes = *minutes;
        } else {
            line.error = "unknown argument '" + std::string(arg) + "' (try corvalen --help)";
            return line;
        }
    }
    // Checked after the walk because --location may come before --time sun. When both are given
    // without it, the error names --location.
    if ((line.location || line.at) && !line.followSun) {
        line.error = std::string(line.location ? "--location" : "--at") +
                     " goes with --time sun, which follows the sun";
        return line;
    }
    // Also after the walk, so --all-monitors may come before or after its mode.
    if (line.allMonitors) {
        switch (line.mode) {
        case RunMode::Window:
            // Covering every monitor is what full screen on all of them means.
            line.mode = RunMode::FullScreen;
            break;
        case RunMode::WindowId:
            // Only the error is set; the line is returned with it below.
            line.error = "--all-monitors cannot go with --window-id, which draws into one window";
            break;
        default: break;  // full screen on each; --root and --wallpaper cover every monitor anyway
        }
    }
    return line;
}

std::optional<std::uint32_t> parseWindowId(std::string_view text)
{
    int base = 10;
    // "0x1A" switches to base 16 and parses "1A" as 26. "0x" alone leaves empty text and is
    // refused.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars would take a sign; an id has none.
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    std::uint32_t id = 0;
    // The whole text must be consumed, so decimal "12ab" stops at 'a' and is refused. A value too
    // big for 32 bits comes back as an error, and zero is refused as well.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, base);
    if (error != std::errc() || end != text.data() + text.size() || id == 0)
        return std::nullopt;
    return id;
}

// The weather and time lists are joined from kWeatherNames and kTimeNames, so they follow those
// tables.
std::string usageText()
{
    return "Usage: corvalen [--fullscreen [--all-monitors] | --root | --window-id ID | "
           "--wallpaper]\n"
           "                [--weather NAME] [--time NAME|sun [--location LAT,LON] [--at INSTANT]]\n"
           "                [--shuffle MINUTES]\n"
           "An animated sky.\n"
           "\n"
           "  (no option)     the window with its menus\n"
           "  --fullscreen    the same window, full screen (F11 toggles, Escape leaves)\n"
           "  --all-monitors  full screen, with the same sky on every other monitor too\n"
           "  --root          the sky alone, as an X11 screen saver: in the window named\n"
           "                  by XSCREENSAVER_WINDOW, or on the root window without it,\n"
           "                  one sky per monitor\n"
           "  --window-id ID  the sky alone in the X window ID (decimal or 0x hex)\n"
           "  --wallpaper     the sky as the desktop's background, on every monitor\n"
           "                  (Wayland through the layer shell, or X11)\n"
           "  --weather NAME  start with this weather: " +
           namesOf(kWeatherNames, kWeatherKinds, "|") +
           "\n"
           "  --time NAME     start at this time of day: " +
           namesOf(kTimeNames, kTimesOfDay, "|") +
           "\n"
           "                  (what is not given is picked at random)\n"
           "  --time sun      the time of day follows the sun where you are: day while it\n"
           "                  is 3 degrees up or more, night when more than 6 below,\n"
           "                  evening between\n"
           "  --location LAT,LON  where, in decimal degrees, north and east positive\n"
           "                  (default: the place of the system's time zone)\n"
           "  --at INSTANT    follow the sun as from this ISO 8601 date and time, like\n"
           "                  2026-06-21T19:30:00+02:00 (default: now)\n"
           "  --shuffle MINUTES  a new random weather and time every MINUTES (1 to 1440);\n"
           "                  under --time sun the time stays the sun's\n"
           "  -h, --help      print this help and exit\n"
           "  --version       print the version and exit\n";
}

}  // namespace corvalen
