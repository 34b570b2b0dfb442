#pragma once

#include <QSize>

#include <functional>

namespace corvalen {

// What one surface has done with its frames so far.
struct FrameCounts {
    long long ticks = 0;      // frames painted into the recording
    long long rendered = 0;   // frames whose changes were drawn onto the surface
    long long presented = 0;  // frames the screen came to show, drawn or unchanged

    FrameCounts& operator+=(const FrameCounts& other)
    {
        ticks += other.ticks;
        rendered += other.rendered;
        presented += other.presented;
        return *this;
    }
};

// One surface a frame reaches: a window's client area, a foreign window.
// The frame loop paints each frame into the surface's recording at the size
// the surface asks for, then hands it over; the presenter alone knows which
// pixels the screen already holds, so it decides what to send and when the
// surface is ready for it.
class Presenter {
public:
    virtual ~Presenter() = default;

    // The size frames are painted at, in the surface's units (pixels divided
    // by the device pixel ratio).
    virtual QSize frameSize() const = 0;
    virtual qreal devicePixelRatio() const = 0;
    // The recording holds a new frame: show the pixels it changes. A surface
    // that is not ready yet keeps only the newest frame.
    virtual void showFrame() = 0;
    // Whether anyone can see the surface; nobody needs frames while it is not.
    virtual bool isExposed() const = 0;
    // Called whenever isExposed() or frameSize() may have changed: a still sky
    // needs a new frame then.
    virtual void setExposureListener(std::function<void()> listener) = 0;
    virtual const FrameCounts& counts() const = 0;
};

}  // namespace corvalen
