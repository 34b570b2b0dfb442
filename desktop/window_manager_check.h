#pragma once

#include <xcb/xcb.h>

namespace corvalen {

// Whether a window manager runs on this X screen that makes windows full
// screen when asked: a live _NET_SUPPORTING_WM_CHECK window (a stale one
// from a manager that died does not count) whose _NET_SUPPORTED lists
// _NET_WM_STATE_FULLSCREEN.
bool windowManagerFullScreens(xcb_connection_t* connection, xcb_window_t root);

}  // namespace corvalen
