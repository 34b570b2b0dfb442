/*
 * Shows one monitor's sky in its part of the root window, lowered beneath every other window.
 */
#include "root_monitor_surface.h"

namespace corvalen {

RootMonitorSurface::RootMonitorSurface(QWindow* root, const QRect& pixels)
    : surface_(frame(), root, pixels.size())
{
    place(pixels);
    surface_.lower();
}

void RootMonitorSurface::place(const QRect& pixels) { surface_.place(pixels); }

}  // namespace corvalen
