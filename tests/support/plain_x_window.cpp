/*
 * Makes a top-level X window over its own xcb connection and lets a test act on it as another
 * client would. The constructor connects with retries, picks a visual, gives the window its own
 * colour map, then creates and maps it. On any failure it returns early with window_ still 0,
 * which valid() reports. Every later action sends a checked request and blocks until the server
 * answers, so the change has reached the server when it returns, and false means an X error.
 */
#include "plain_x_window.h"

#include <cstdlib>

namespace corvalen::testing {

namespace {

struct Found {
    xcb_visualid_t visual = 0;
    uint8_t depth = 0;
};

// Walks every allowed depth and each of its visuals and returns the first match. Depth32 wants a
// 32-bit TrueColor visual; any other value wants a DirectColor visual at the root's depth. If
// nothing matches, it returns an empty Found with visual 0.
Found findVisual(const xcb_screen_t& screen, PlainXWindow::Visual wanted)
{
    for (auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem;
         xcb_depth_next(&depth))
        for (auto v = xcb_depth_visuals_iterator(depth.data); v.rem; xcb_visualtype_next(&v)) {
            const bool match =
                wanted == PlainXWindow::Visual::Depth32
                    ? depth.data->depth == 32 && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR
                    : depth.data->depth == screen.root_depth &&
                          v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR;
            if (match)
                return {v.data->visual_id, depth.data->depth};
        }
    return {};
}

}  // namespace

PlainXWindow::PlainXWindow(const QString& display, QSize size, Visual visual)
{
    int screenNumber = 0;
    // A server that resets when its last client leaves refuses connections
    // for a moment (the test's own servers run with -noreset); try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        connection_ = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
        if (!xcb_connection_has_error(connection_))
            break;
        // xcb_connect hands back a connection object even when it fails, so each failed one is
        // freed before the next try.
        xcb_disconnect(connection_);
    }
    if (xcb_connection_has_error(connection_))
        return;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Steps the roots iterator to the screen that the display name chose.
    for (; it.rem && screenNumber > 0; --screenNumber)
        xcb_screen_next(&it);
    const xcb_screen_t& screen = *it.data;

    Found found{screen.root_visual, screen.root_depth};
    if (visual != Visual::Screen)
        found = findVisual(screen, visual);
    // No visual matched, so window_ stays 0 and valid() is false.
    if (!found.visual)
        return;
    // A visual other than the root's needs its own colour map and a border
    // colour, or the server refuses the window.
    const xcb_colormap_t colormap = xcb_generate_id(connection_);
    xcb_create_colormap(connection_, XCB_COLORMAP_ALLOC_NONE, colormap, screen.root, found.visual);

    const xcb_window_t window = xcb_generate_id(connection_);
    // The values follow the bit order of the mask below: back pixel, border pixel 0, button-press
    // events, then the colour map.
    const uint32_t values[] = {kBackground, 0, XCB_EVENT_MASK_BUTTON_PRESS, colormap};
    xcb_void_cookie_t made = xcb_create_window_checked(
        connection_, found.depth, window, screen.root, 0, 0, static_cast<uint16_t>(size.width()),
        static_cast<uint16_t>(size.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, found.visual,
        XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
    // The checked create lets a refusal show up here; xcb allocates the error reply, which is then
    // freed with free.
    if (xcb_generic_error_t* error = xcb_request_check(connection_, made)) {
        std::free(error);
        return;
    }
    xcb_map_window(connection_, window);
    xcb_flush(connection_);
    window_ = window;
}

// Closing the connection lets the server free the window and colour map this client made.
PlainXWindow::~PlainXWindow() { xcb_disconnect(connection_); }

bool PlainXWindow::resize(QSize size)
{
    const uint32_t values[] = {static_cast<uint32_t>(size.width()),
                               static_cast<uint32_t>(size.height())};
    xcb_generic_error_t* error = xcb_request_check(
        connection_,
        xcb_configure_window_checked(connection_, window_,
                                     XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values));
    // free accepts null, so this runs whether or not there was an error; only the pointer's
    // nullness is read after it.
    std::free(error);
    return !error;
}

bool PlainXWindow::setMapped(bool mapped)
{
    xcb_generic_error_t* error =
        xcb_request_check(connection_, mapped ? xcb_map_window_checked(connection_, window_)
                                              : xcb_unmap_window_checked(connection_, window_));
    std::free(error);
    return !error;
}

bool PlainXWindow::reparentInto(quint32 parent)
{
    // 0 stands for the root window of the first screen in the setup.
    if (parent == 0)
        parent = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    xcb_generic_error_t* error = xcb_request_check(
        connection_, xcb_reparent_window_checked(connection_, window_, parent, 0, 0));
    std::free(error);
    return !error;
}

bool PlainXWindow::redirectChildren()
{
    // Setting the event mask replaces the whole mask, so button presses are kept alongside the
    // redirect. The X server refuses the redirect if another client already holds it on this
    // window.
    const uint32_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_generic_error_t* error = xcb_request_check(
        connection_,
        xcb_change_window_attributes_checked(connection_, window_, XCB_CW_EVENT_MASK, &mask));
    std::free(error);
    return !error;
}

bool PlainXWindow::freeGraphicsContext(quint32 id)
{
    xcb_generic_error_t* error =
        xcb_request_check(connection_, xcb_free_gc_checked(connection_, id));
    std::free(error);
    return !error;
}

bool PlainXWindow::destroy()
{
    xcb_generic_error_t* error =
        xcb_request_check(connection_, xcb_destroy_window_checked(connection_, window_));
    std::free(error);
    return !error;
}

QList<QRect> PlainXWindow::children() const
{
    QList<QRect> found;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window_), nullptr);
    if (!tree)
        return found;
    const xcb_window_t* ids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        // Each child's geometry costs one round trip. A child destroyed in the meantime gives no
        // reply and is skipped.
        if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(
                connection_, xcb_get_geometry(connection_, ids[i]), nullptr)) {
            found.append(QRect(g->x, g->y, g->width, g->height));
            std::free(g);
        }
    }
    std::free(tree);
    return found;
}

quint32 PlainXWindow::inputFocus() const
{
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    const quint32 focus = reply ? reply->focus : 0;
    std::free(reply);
    return focus;
}

int PlainXWindow::takeButtonPresses()
{
    int presses = 0;
    xcb_flush(connection_);
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // Bit 0x80 marks events that another client sent; masking it off counts those presses too.
        presses += (event->response_type & ~0x80) == XCB_BUTTON_PRESS;
        std::free(event);
    }
    return presses;
}

}  // namespace corvalen::testing
