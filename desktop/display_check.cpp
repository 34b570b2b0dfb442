/*
 * Refuses to start when no display or platform is named, and turns Qt's noisy failure to open a
 * window into one line. While quiet, Qt's messages go through a handler that drops everything but
 * the fatal one. From that fatal message it reads the plugins Qt found, works out from the
 * environment which platforms Qt tried, and prints one cause per platform before exiting with
 * status 1. quietStartupMessages must be called before the application object is made and
 * restoreQtMessages after it, so only startup is quieted.
 */
#include "display_check.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace corvalen {

namespace {

// An environment variable's value, with an empty value counted as unset: DISPLAY="" is treated the
// same as no DISPLAY.
const char* valueOf(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// The platforms Qt tries, in order: QT_QPA_PLATFORM's list without options
// ("xcb:foo;wayland" is xcb, then wayland), else Wayland then X11 in a
// Wayland session, else X11.
std::vector<std::string> chosenPlatforms()
{
    const char* platform = valueOf("QT_QPA_PLATFORM");
    if (!platform) {
        const char* session = valueOf("XDG_SESSION_TYPE");
        if (session && std::string_view(session) == "wayland")
            return {"wayland", "xcb"};
        return {"xcb"};
    }
    std::vector<std::string> names;
    std::string_view list(platform);
    while (!list.empty()) {
        const auto semicolon = list.find(';');
        const std::string_view choice = list.substr(0, semicolon);
        // An empty entry, as in "xcb;;wayland" or ":opt", adds nothing, so a value made only of
        // separators yields no platforms at all.
        if (const auto name = choice.substr(0, choice.find(':')); !name.empty())
            names.emplace_back(name);
        // With no semicolon left, the last choice has been taken and the empty view ends the loop.
        list =
            semicolon == std::string_view::npos ? std::string_view() : list.substr(semicolon + 1);
    }
    return names;
}

// The plugins Qt found, as its fatal message lists them ("Available platform
// plugins are: minimal, xcb."); none when the message has no list.
std::vector<std::string> availablePlatforms(std::string_view fatal)
{
    constexpr std::string_view kLead = "Available platform plugins are: ";
    std::vector<std::string> names;
    const auto start = fatal.find(kLead);
    if (start == std::string_view::npos)
        return names;
    std::string_view list = fatal.substr(start + kLead.size());
    // The list ends at the first period or line break: "minimal, xcb.\n..." leaves "minimal, xcb".
    list = list.substr(0, list.find_first_of(".\n"));
    while (!list.empty()) {
        // Traced: "minimal, xcb" gives "minimal", then "xcb" with no ", " after it, which empties
        // the list and ends the loop.
        const auto comma = list.find(", ");
        names.emplace_back(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 2);
    }
    return names;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    // An empty list reads "none", so the unknown-platform message never shows empty parentheses.
    return text.empty() ? "none" : text;
}

// Why one platform did not start, from the plugins Qt found.
std::string failureOf(const std::string& platform, const std::vector<std::string>& available)
{
    // When the fatal message had no list, nothing is found, so every platform is reported as not
    // installed.
    const bool found = std::find(available.begin(), available.end(), platform) != available.end();
    const bool wayland = platform.starts_with("wayland");

    if (!found) {
        if (wayland)
            return "the Wayland platform plugin is not installed (Debian package qt6-wayland)";
        if (platform == "xcb")
            return "the X11 platform plugin is not installed (Debian package libqt6gui6)";
        return "unknown platform '" + platform + "' in QT_QPA_PLATFORM (Qt here has " +
               joined(available) + ")";
    }
    // The plugin is installed but did not start, so the cause is the display it tried to reach.
    if (platform == "xcb") {
        if (const char* display = valueOf("DISPLAY"))
            return std::string("no X server answers at display '") + display + "'";
        if (valueOf("WAYLAND_DISPLAY"))
            return "no X11 display: DISPLAY is not set (for Wayland, set QT_QPA_PLATFORM=wayland)";
        return "no X11 display: DISPLAY is not set";
    }
    if (wayland) {
        const char* display = valueOf("WAYLAND_DISPLAY");
        // With WAYLAND_DISPLAY unset, the message names wayland-0, the socket Wayland clients fall
        // back to.
        return std::string("no Wayland compositor answers at '") +
               (display ? display : "wayland-0") + "'";
    }
    return "the Qt platform '" + platform + "' did not start";
}

// One line that names the cause for each platform Qt tried.
std::string startupFailure(std::string_view fatal)
{
    const std::vector<std::string> available = availablePlatforms(fatal);
    std::string causes;
    for (const std::string& platform : chosenPlatforms())
        causes += (causes.empty() ? "" : "; ") + failureOf(platform, available);
    // Causes are joined with "; "; the list is empty only when chosenPlatforms named none.
    return causes.empty() ? "QT_QPA_PLATFORM names no platform" : causes;
}

void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtFatalMsg)
        return;  // the plugin's own explanations: the fatal line below sums them up
    std::fprintf(stderr, "corvalen: cannot open a window: %s\n",
                 startupFailure(message.toStdString()).c_str());
    // std::_Exit does not flush stdio buffers, so the line is pushed out here first.
    std::fflush(stderr);
    // Ends the process at once, without destructors or atexit handlers, so Qt's abort after the
    // fatal message never happens.
    std::_Exit(1);
}

}  // namespace

std::optional<std::string> missingDisplayReason()
{
    // Any one of the three lets Qt try; a platform chosen by name is left to Qt even with no
    // display set.
    if (valueOf("DISPLAY") || valueOf("WAYLAND_DISPLAY") || valueOf("QT_QPA_PLATFORM"))
        return std::nullopt;
    return "no display to open: neither DISPLAY nor WAYLAND_DISPLAY is set";
}

void quietStartupMessages() { qInstallMessageHandler(quietHandler); }

// A null handler puts Qt's default message handling back.
void restoreQtMessages() { qInstallMessageHandler(nullptr); }

}  // namespace corvalen
