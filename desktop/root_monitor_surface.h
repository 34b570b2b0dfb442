#pragma once

#include "foreign_window_surface.h"
#include "monitor_surfaces.h"

class QWindow;

namespace corvalen {

// The sky over one monitor's part of the root window, under every other
// window, as the desktop's background is.
class RootMonitorSurface final : public MonitorSurface {
public:
    RootMonitorSurface(QWindow* root, const QRect& pixels);

    Presenter& presenter() override { return surface_; }
    void place(const QRect& pixels) override;
    ForeignWindowSurface& surface() { return surface_; }

private:
    ForeignWindowSurface surface_;
};

}  // namespace corvalen
