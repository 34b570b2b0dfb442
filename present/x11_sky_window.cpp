#include "x11_sky_window.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace corvalen {

bool X11SkyWindow::create(xcb_window_t parent, const xcb_screen_t& screen)
{
    depth_ = screen.root_depth;
    // The screen's own visual and colour map, so the parent may have any.
    // No background: the window keeps what it shows until the image
    // replaces it, rather than flashing a colour on resizes. Override-
    // redirect: a parent's owner that takes over its children's maps and
    // resizes (a window manager on the root, xev on its own window, the
    // toolkit on a click-through window) and answers none would leave the
    // sky unmapped at its first size.
    const xcb_window_t window = xcb_generate_id(connection_);
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE,
                                    0,
                                    XCB_GRAVITY_NORTH_WEST,
                                    1,
                                    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                        XCB_EVENT_MASK_VISIBILITY_CHANGE,
                                    screen.default_colormap};
    const xcb_void_cookie_t made = xcb_create_window_checked(
        connection_, depth_, window, parent, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        screen.root_visual,
        XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY | XCB_CW_OVERRIDE_REDIRECT |
            XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
        values);
    if (xcb_generic_error_t* error = xcb_request_check(connection_, made)) {
        std::free(error);
        return false;
    }
    window_ = window;
    return true;
}

void X11SkyWindow::destroy()
{
    xcb_destroy_window(connection_, window_);
}

void X11SkyWindow::resize(QSize pixels)
{
    const std::uint32_t size[] = {static_cast<std::uint32_t>(std::max(1, pixels.width())),
                                  static_cast<std::uint32_t>(std::max(1, pixels.height()))};
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         size);
}

void X11SkyWindow::moveTo(QPoint pixels)
{
    const std::uint32_t at[] = {static_cast<std::uint32_t>(pixels.x()),
                                static_cast<std::uint32_t>(pixels.y())};
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
}

void X11SkyWindow::setMapped(bool mapped)
{
    if (mapped)
        xcb_map_window(connection_, window_);
    else
        xcb_unmap_window(connection_, window_);
}

void X11SkyWindow::lower()
{
    const std::uint32_t below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &below);
}

}  // namespace corvalen
