#include "sky_surface.h"

#include "sky_view.h"
#include "wayland_sky_widget.h"
#include "wayland_surface_presenter.h"
#include "x11_sky_widget.h"
#include "x11_window_presenter.h"

#include <QGuiApplication>
#include <QVBoxLayout>

#include <cstdio>

namespace corvalen {

SkySurface makeSkySurface(const FrameRecording& frame, QWidget* parent)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !toolkitDrawingAsked()) {
        if (const auto why = x11PresenterUnusable()) {
            std::fprintf(stderr, "corvalen: %s; drawing through the toolkit instead\n",
                         why->c_str());
        } else {
            auto* widget = new X11SkyWidget(frame, parent);
            return {widget, widget};
        }
    }
    // On Wayland the sky's own sub-surface halves the program's work. The
    // compositors tried (weston and sway, software rendering) then repaint
    // the whole sub-surface every frame, so the machine as a whole gains
    // little; but through the toolkit's buffer a monitor plugged in under a
    // still sky may stay black on sway, which the sub-surface does not do.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
        !toolkitDrawingAsked()) {
        std::string why;
        if (auto presenter = WaylandSurfacePresenter::create(frame, &why)) {
            auto* widget = new WaylandSkyWidget(frame, std::move(presenter), parent);
            return {widget, widget};
        }
        std::fprintf(stderr, "corvalen: %s; drawing through the toolkit instead\n", why.c_str());
    }
    auto* view = new SkyView(frame, parent);
    return {view, view};
}

void fillWith(QWidget& window, QWidget& area)
{
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(&area);
}

}  // namespace corvalen
