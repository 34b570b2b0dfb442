#include "command_line.h"

#include <charconv>

namespace corvalen {

namespace {

constexpr std::string_view kWindowIdOption = "--window-id";

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args)
{
    CommandLine line;
    bool modeGiven = false;
    auto chooseMode = [&](RunMode mode, std::string_view option) {
        if (modeGiven) {
            line.error = "'" + std::string(option) +
                         "' after another mode: give only one of --fullscreen, --root and "
                         "--window-id";
            return false;
        }
        modeGiven = true;
        line.mode = mode;
        return true;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            // Asking for help or the version answers that and nothing else.
            return {arg == "--version" ? RunMode::Version : RunMode::Help, {}, {}};
        }
        if (arg == "--fullscreen") {
            if (!chooseMode(RunMode::FullScreen, arg))
                return line;
        } else if (arg == "--root") {
            if (!chooseMode(RunMode::Root, arg))
                return line;
        } else if (arg == kWindowIdOption || arg.starts_with("--window-id=")) {
            if (!chooseMode(RunMode::WindowId, kWindowIdOption))
                return line;
            if (arg != kWindowIdOption) {
                line.windowId = arg.substr(kWindowIdOption.size() + 1);
            } else if (i + 1 < args.size()) {
                line.windowId = args[++i];
            } else {
                line.error = "--window-id needs a window id (decimal or 0x hex)";
                return line;
            }
        } else {
            line.error = "unknown argument '" + std::string(arg) + "' (try corvalen --help)";
            return line;
        }
    }
    return line;
}

std::optional<std::uint32_t> parseWindowId(std::string_view text)
{
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars would take a sign; an id has none.
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, base);
    if (error != std::errc() || end != text.data() + text.size() || id == 0)
        return std::nullopt;
    return id;
}

std::string usageText()
{
    return "Usage: corvalen [--fullscreen | --root | --window-id ID]\n"
           "An animated sky.\n"
           "\n"
           "  (no option)     the window with its menus\n"
           "  --fullscreen    the same window, full screen (F11 toggles, Escape leaves)\n"
           "  --root          the sky alone, as an X11 screen saver: in the window named\n"
           "                  by XSCREENSAVER_WINDOW, or on the root window without it\n"
           "  --window-id ID  the sky alone in the X window ID (decimal or 0x hex)\n"
           "  -h, --help      print this help and exit\n"
           "  --version       print the version and exit\n";
}

}  // namespace corvalen
