#pragma once

#include <xcb/xcb.h>

#include <QSize>

#include <string>
#include <variant>

namespace corvalen {

// The root window of the screen DISPLAY names (screen 0 unless it says ".n").
xcb_window_t defaultRootWindow(xcb_connection_t* connection);

// Asks the server to report the window's resizes and its destruction to this
// client, then checks that the sky can be drawn in it: it must exist and have
// its screen's depth and class of visual. Gives the window's size, or why it
// cannot be used. Every X error is read from the reply here, so none reaches
// the toolkit's error handler.
std::variant<QSize, std::string> adoptForeignWindow(xcb_connection_t* connection,
                                                    xcb_window_t window);

// "0x1a00003": how error messages name a window.
std::string windowName(xcb_window_t window);

}  // namespace corvalen
