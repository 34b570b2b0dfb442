/*
 * Keeps one MonitorSurface per monitor, each registered with the single frame loop and matched to
 * monitors by index. follow() removes surfaces from the end, re-places those whose area changed,
 * then makes new ones. This keeps surfaces_ and areas_ the same length.
 */
#include "monitor_surfaces.h"

#include "frame_loop.h"
#include "presenter.h"

namespace corvalen {

MonitorSurfaces::MonitorSurfaces(FrameLoop& loop, Make make) : loop_(loop), make_(std::move(make))
{
}

// Following an empty list takes every surface out of the loop before the vector destroys it.
MonitorSurfaces::~MonitorSurfaces() { follow({}); }

void MonitorSurfaces::follow(const std::vector<QRect>& monitors)
{
    // Gone monitors first: the loop lets go of a surface before it is destroyed.
    while (surfaces_.size() > monitors.size()) {
        loop_.removeSurface(surfaces_.back()->presenter());
        surfaces_.pop_back();
        areas_.pop_back();
    }
    for (std::size_t i = 0; i < surfaces_.size(); ++i) {
        // Only a changed area moves a surface: going from [A, B] to [A, C] places surface 1 over C
        // and leaves surface 0 alone.
        if (areas_[i] != monitors[i]) {
            areas_[i] = monitors[i];
            surfaces_[i]->place(monitors[i]);
        }
    }
    while (surfaces_.size() < monitors.size()) {
        const QRect& area = monitors[surfaces_.size()];
        // A new surface is made over its area, so it is not placed again.
        std::unique_ptr<MonitorSurface> surface = make_(area);
        loop_.addSurface(surface->frame(), surface->presenter());
        surfaces_.push_back(std::move(surface));
        areas_.push_back(area);
    }
}

}  // namespace corvalen
