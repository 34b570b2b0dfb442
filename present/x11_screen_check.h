#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <string>

namespace corvalen {

// The toolkit's own X connection, or null when it does not run on X11.
xcb_connection_t* toolkitConnection();

// The screen whose root window is `root` (the first screen for 0), or null.
const xcb_screen_t* screenWithRoot(xcb_connection_t* connection, xcb_window_t root);

// Why a screen's windows cannot show the renderer's 32-bit xRGB pixels as
// they are, or nothing.
std::optional<std::string> unusableScreen(xcb_connection_t* connection, const xcb_screen_t& screen);

// Why the sky cannot have an X window of its own on this display (not X11,
// or a screen visual whose pixels are not 32-bit xRGB), or nothing.
std::optional<std::string> x11PresenterUnusable();

// CORVALEN_DRAW=toolkit asks for the toolkit's window buffer instead of the
// sky's own X window, for tools between the program and the server that
// cannot follow shared-memory completion events (xtrace loses the
// connection on them now and then).
bool toolkitDrawingAsked();

}  // namespace corvalen
