#include "display_check.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace corvalen {

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

void fatalToExit(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return;
    }
    // Qt's text runs over several lines; its first line names the trouble.
    const QString firstLine = message.section('\n', 0, 0).trimmed();
    std::fprintf(stderr, "corvalen: cannot open a window: %s\n", qPrintable(firstLine));
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

std::optional<std::string> missingDisplayReason()
{
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM"))
        return std::nullopt;
    return "no display to open: neither DISPLAY nor WAYLAND_DISPLAY is set";
}

void exitCleanlyOnFatalQtMessages() { qInstallMessageHandler(fatalToExit); }

}  // namespace corvalen
