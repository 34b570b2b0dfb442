#include "wayland_full_screen.h"

#include "xdg-shell-client-protocol.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

namespace corvalen {

bool askFullScreenOn(QWindow& window, QScreen& screen)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return false;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native)
        return false;
    auto* toplevel =
        static_cast<xdg_toplevel*>(native->nativeResourceForWindow("xdg_toplevel", &window));
    auto* output = static_cast<wl_output*>(native->nativeResourceForScreen("output", &screen));
    if (!toplevel || !output)
        return false;
    // On Qt's own objects and connection; the compositor moves a full-screen
    // window to the output asked for. Qt flushes it with its own requests
    // before the event loop sleeps.
    xdg_toplevel_set_fullscreen(toplevel, output);
    return true;
}

}  // namespace corvalen
