#pragma once

#include "frame_recording.h"

#include <QRect>

#include <functional>
#include <memory>
#include <vector>

namespace corvalen {

class FrameLoop;
class Presenter;

// The sky on one monitor: its own recording, painted at its own size by the
// one frame loop, and a presenter placed over the monitor.
class MonitorSurface {
public:
    virtual ~MonitorSurface() = default;
    virtual Presenter& presenter() = 0;
    // Covers this area from now on (its meaning, pixels of the root window
    // or the toolkit's units, is the kind of surface's own). A surface is
    // made over its first area.
    virtual void place(const QRect& area) = 0;
    FrameRecording& frame() { return frame_; }

private:
    FrameRecording frame_;  // made first, so a presenter may keep a reference to it
};

// One surface per monitor in one frame loop, following the list of
// monitors as they come, go and change size: surfaces are matched to
// monitors by their place in the list.
class MonitorSurfaces {
public:
    using Make = std::function<std::unique_ptr<MonitorSurface>(const QRect& area)>;

    MonitorSurfaces(FrameLoop& loop, Make make);
    ~MonitorSurfaces();
    MonitorSurfaces(const MonitorSurfaces&) = delete;
    MonitorSurfaces& operator=(const MonitorSurfaces&) = delete;

    void follow(const std::vector<QRect>& monitors);

    std::size_t size() const { return surfaces_.size(); }
    MonitorSurface& at(std::size_t i) { return *surfaces_[i]; }
    const std::vector<QRect>& areas() const { return areas_; }

private:
    FrameLoop& loop_;
    Make make_;
    std::vector<std::unique_ptr<MonitorSurface>> surfaces_;
    std::vector<QRect> areas_;
};

}  // namespace corvalen
