#include "root_monitor_surface.h"

#include "sky_view.h"

#include <QtMath>

namespace corvalen {

RootMonitorSurface::RootMonitorSurface(QWindow* root, const QRect& pixels)
    : surface_(frame(), root, pixels.size())
{
    place(pixels);
    surface_.lower();
}

void RootMonitorSurface::place(const QRect& pixels)
{
    surface_.fitTo(pixels.size());
    // X gives the place in pixels, the toolkit takes its own units.
    const qreal ratio = surface_.devicePixelRatio();
    surface_.view()->move(qFloor(pixels.x() / ratio), qFloor(pixels.y() / ratio));
}

}  // namespace corvalen
