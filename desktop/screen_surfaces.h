#pragma once

#include "monitor_surfaces.h"

#include <memory>
#include <vector>

class QScreen;

namespace corvalen {

class SkyView;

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
    SkyView* view() const { return view_.get(); }

private:
    std::unique_ptr<SkyView> view_;
};

// The areas of the toolkit's screens but one (the main window's), in the
// toolkit's order.
std::vector<QRect> screenAreasBut(const QScreen* except);

}  // namespace corvalen
