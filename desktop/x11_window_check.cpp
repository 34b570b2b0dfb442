/*
 * Checks that a foreign X window, named by its id, can take the sky drawn with its screen's
 * default visual, and finds the root window DISPLAY points at. adoptForeignWindow reads the
 * window's attributes, adds StructureNotify to this client's event mask with a checked request,
 * then reads its geometry and compares its depth and visual class with those of the screen whose
 * root the geometry reports. Each failure returns a message naming the window in hex through
 * windowName. The screen and visual lookups walk the connection's setup data, which needs no round
 * trip.
 */
#include "x11_window_check.h"

#include "xcb_pointer.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace corvalen {

namespace {

const xcb_screen_t* screenWithRoot(xcb_connection_t* connection, xcb_window_t root)
{
    // Returns null for a root that belongs to no screen of this connection.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it))
        if (it.data->root == root)
            return it.data;
    return nullptr;
}

// The class (TrueColor, DirectColor ...) of a visual of the screen; -1 if unknown.
int visualClass(const xcb_screen_t& screen, xcb_visualid_t visual)
{
    // A visual is listed only under its own depth, so every allowed depth is searched.
    for (auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem;
         xcb_depth_next(&depth))
        for (auto v = xcb_depth_visuals_iterator(depth.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == visual)
                return v.data->_class;
    return -1;
}

const char* className(int visualClass)
{
    switch (visualClass) {
    case XCB_VISUAL_CLASS_STATIC_GRAY: return "StaticGray";
    case XCB_VISUAL_CLASS_GRAY_SCALE: return "GrayScale";
    case XCB_VISUAL_CLASS_STATIC_COLOR: return "StaticColor";
    case XCB_VISUAL_CLASS_PSEUDO_COLOR: return "PseudoColor";
    case XCB_VISUAL_CLASS_TRUE_COLOR: return "TrueColor";
    case XCB_VISUAL_CLASS_DIRECT_COLOR: return "DirectColor";
    default: return "unknown";
    }
}

}  // namespace

std::string windowName(xcb_window_t window)
{
    // Sixteen bytes hold "0x", the at most 8 hex digits of a 32-bit id and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(window));
    return text;
}

xcb_window_t defaultRootWindow(xcb_connection_t* connection)
{
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // With a null name it parses DISPLAY; on success the host string is allocated and must be
    // freed, on failure screen 0 is used.
    if (xcb_parse_display(nullptr, &host, &display, &screen))
        std::free(host);
    else
        screen = 0;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps once per screen number: ":0.1" moves to the second screen; a number past the last
    // screen ends with rem at 0, giving XCB_WINDOW_NONE.
    for (; it.rem && screen > 0; --screen)
        xcb_screen_next(&it);
    return it.rem ? it.data->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

std::variant<QSize, std::string> adoptForeignWindow(xcb_connection_t* connection,
                                                    xcb_window_t window)
{
    // Built once, as three different failures return the same message.
    const std::string noWindow = "no X window " + windowName(window) + " on this display";
    xcb_generic_error_t* error = nullptr;
    const XcbPointer<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), &error));
    // Owns any error so it is freed; a null reply is taken as the window not existing.
    const XcbPointer<xcb_generic_error_t> attributesError(error);
    if (!attributes)
        return noWindow;
    // An InputOnly window has no pixels to draw in.
    if (attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
        return "X window " + windowName(window) + " is input-only: nothing can be drawn in it";

    // Selected before the size is read: a resize or destruction after this
    // point is reported, so none can slip between the check and the start.
    // Only this client's own selection changes; other clients keep theirs.
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // The mask keeps the events this client already selected, since setting the event mask
    // replaces it for this client.
    const XcbPointer<xcb_generic_error_t> selectError(xcb_request_check(
        connection,
        xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &mask)));
    // The checked request returns its error here through xcb_request_check instead of as an event.
    if (selectError)
        return noWindow;

    // Reusing error is harmless: the earlier error is already owned by attributesError.
    const XcbPointer<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), &error));
    const XcbPointer<xcb_generic_error_t> geometryError(error);
    if (!geometry)
        return noWindow;
    const xcb_screen_t* screen = screenWithRoot(connection, geometry->root);
    if (!screen)
        return "X window " + windowName(window) + " is on no screen of this display";
    if (geometry->depth != screen->root_depth)
        return "X window " + windowName(window) + " has depth " + std::to_string(geometry->depth) +
               ", not the screen's " + std::to_string(screen->root_depth);
    // Classes are compared, not visual ids, so another visual of the same class and depth passes.
    const int windowClass = visualClass(*screen, attributes->visual);
    const int screenClass = visualClass(*screen, screen->root_visual);
    if (windowClass != screenClass)
        return "X window " + windowName(window) + " has a " + className(windowClass) +
               " visual, not the screen's " + className(screenClass);
    // The size is in the window's own pixels.
    return QSize(geometry->width, geometry->height);
}

}  // namespace corvalen
