#include "window_manager_check.h"

#include "xcb_pointer.h"

#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>

namespace corvalen {

namespace {

xcb_atom_t atom(xcb_connection_t* connection, std::string_view name)
{
    const XcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The window a window's _NET_SUPPORTING_WM_CHECK names, or none.
xcb_window_t checkWindowOf(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t check)
{
    // A window that is gone answers with an error, read here so that it
    // never reaches the toolkit's error handler.
    xcb_generic_error_t* error = nullptr;
    const XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, check, XCB_ATOM_WINDOW, 0, 1), &error));
    const XcbPointer<xcb_generic_error_t> discarded(error);
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

}  // namespace

bool windowManagerFullScreens(xcb_connection_t* connection, xcb_window_t root)
{
    const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t supported = atom(connection, "_NET_SUPPORTED");
    const xcb_atom_t fullScreen = atom(connection, "_NET_WM_STATE_FULLSCREEN");
    if (check == XCB_ATOM_NONE || supported == XCB_ATOM_NONE || fullScreen == XCB_ATOM_NONE)
        return false;
    const xcb_window_t managerWindow = checkWindowOf(connection, root, check);
    // The manager's own window names itself; a window left by a manager
    // that has gone is destroyed, or names nothing.
    if (managerWindow == XCB_WINDOW_NONE ||
        checkWindowOf(connection, managerWindow, check) != managerWindow)
        return false;
    const XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096),
        nullptr));
    if (!reply || reply->format != 32)
        return false;
    const std::span<const xcb_atom_t> atoms(
        static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get())),
        static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4);
    for (const xcb_atom_t a : atoms)
        if (a == fullScreen)
            return true;
    return false;
}

}  // namespace corvalen
