#pragma once

#include <xcb/xcb.h>

#include <QPoint>
#include <QSize>

#include <cstdint>

namespace corvalen {

// The sky's X window: a child of another program's or the toolkit's window,
// made on the presenter's own connection. It only sends requests; its
// events are the presenter's.
class X11SkyWindow {
public:
    explicit X11SkyWindow(xcb_connection_t* connection) : connection_(connection) {}

    // Makes the window, 1 x 1 at the parent's corner, on `screen`; false if
    // the server refuses (the parent is gone).
    bool create(xcb_window_t parent, const xcb_screen_t& screen);
    void destroy();

    xcb_window_t id() const { return window_; }
    // The screen's depth, which the window has.
    std::uint8_t depth() const { return depth_; }
    // In pixels; an X window has at least one pixel each way.
    void resize(QSize pixels);
    // Where the window sits in its parent, in pixels.
    void moveTo(QPoint pixels);
    void setMapped(bool mapped);
    // Below every other child of the parent.
    void lower();

private:
    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
    std::uint8_t depth_ = 24;
};

}  // namespace corvalen
