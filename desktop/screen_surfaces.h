#pragma once

#include "monitor_surfaces.h"
#include "sky_surface.h"

#include <memory>
#include <vector>

class QScreen;
class QWidget;

namespace corvalen {

// The sky alone, full screen on one of the toolkit's screens (X11 or
// Wayland), beside the main window on another: no menus, and it never
// takes the focus, so the keys stay with the main window.
class ScreenSurface final : public MonitorSurface {
public:
    // The screen's area in the toolkit's units, as QScreen::geometry() gives it.
    explicit ScreenSurface(const QRect& area);
    ~ScreenSurface() override;

    Presenter& presenter() override;
    void place(const QRect& area) override;

private:
    std::unique_ptr<QWidget> window_;
    SkySurface sky_;
};

// The areas of the toolkit's screens but one (the main window's), in the
// toolkit's order.
std::vector<QRect> screenAreasBut(const QScreen* except);

}  // namespace corvalen
