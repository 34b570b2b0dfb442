/*
 * Decides from display-related environment variables, before the Qt application exists, whether a
 * window can be attempted at all, and installs a temporary Qt message handler around the
 * application's construction. The handler drops non-fatal messages and turns a fatal one into a
 * single line that names the display or platform from the environment, then exits with status 1.
 * quietStartupMessages must run before the QApplication is built and restoreQtMessages after it.
 */
#include "display_check.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace corvalen {

namespace {

const char* valueOf(const char* name)
{
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so DISPLAY="" reads as nullptr.
    return value && *value ? value : nullptr;
}

// Where the window was to be opened, as the environment names it.
std::string target()
{
    std::string where;
    // A chosen platform wins, and a Wayland display is named only when no X display is set. Any X
    // display is appended, so QT_QPA_PLATFORM=xcb with DISPLAY=:0 gives "platform 'xcb', display
    // ':0'".
    if (const char* platform = valueOf("QT_QPA_PLATFORM"))
        where = std::string("platform '") + platform + "'";
    else if (valueOf("WAYLAND_DISPLAY") && !valueOf("DISPLAY"))
        where = std::string("Wayland display '") + valueOf("WAYLAND_DISPLAY") + "'";
    if (const char* display = valueOf("DISPLAY"))
        where += (where.empty() ? "" : ", ") + std::string("display '") + display + "'";
    return where;
}

void quietHandler(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type != QtFatalMsg)
        return;  // the plugin's own explanations: the fatal line below sums them up
    std::fprintf(stderr, "corvalen: cannot open a window on %s: no usable Qt platform plugin\n",
                 target().c_str());
    std::fflush(stderr);
    // _Exit ends the process before the handler returns, so Qt's own abort after a fatal message
    // never runs, and neither do destructors nor atexit handlers.
    std::_Exit(1);
}

}  // namespace

std::optional<std::string> missingDisplayReason()
{
    // Any one of the three is enough, since a chosen platform may need no display.
    if (valueOf("DISPLAY") || valueOf("WAYLAND_DISPLAY") || valueOf("QT_QPA_PLATFORM"))
        return std::nullopt;
    return "no display to open: neither DISPLAY nor WAYLAND_DISPLAY is set";
}

void quietStartupMessages() { qInstallMessageHandler(quietHandler); }

// Passing nullptr puts back Qt's default handler.
void restoreQtMessages() { qInstallMessageHandler(nullptr); }

}  // namespace corvalen
