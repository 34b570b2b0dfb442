/*
 * Decides whether the sky can have its own X window. It finds the toolkit's X connection, picks a
 * screen by its root window, and checks that the server's byte order, pixel size and root visual
 * match the renderer's 32-bit xRGB with red in the high byte. x11PresenterUnusable chains these
 * steps on the first screen. Each failure returns a sentence saying why; success returns an empty
 * optional.
 */
#include "x11_screen_check.h"

#include <QGuiApplication>
#include <QSysInfo>

namespace corvalen {

xcb_connection_t* toolkitConnection()
{
    // qGuiApp is null before a QGuiApplication exists, and the interface is null off X11; either
    // way there is no connection.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::optional<std::string> unusableScreen(xcb_connection_t* connection, const xcb_screen_t& screen)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const auto hostOrder = QSysInfo::ByteOrder == QSysInfo::LittleEndian
                               ? XCB_IMAGE_ORDER_LSB_FIRST
                               : XCB_IMAGE_ORDER_MSB_FIRST;
    if (setup->image_byte_order != hostOrder)
        return "the X server's pixels are in the other byte order";
    bool thirtyTwoBits = false;
    // Formats are scanned to the end, so the last one listed for the root depth decides; a depth
    // packed in 24 bits per pixel fails.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == screen.root_depth)
            thirtyTwoBits = f.data->bits_per_pixel == 32;
    for (auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem;
         xcb_depth_next(&depth)) {
        if (depth.data->depth != screen.root_depth)
            continue;
        for (auto v = xcb_depth_visuals_iterator(depth.data); v.rem; xcb_visualtype_next(&v)) {
            const xcb_visualtype_t& visual = *v.data;
            if (visual.visual_id != screen.root_visual)
                continue;
            // Only the root visual is judged, and the first match returns. For example, depth 24
            // stored in 32 bits, TrueColor, with masks 0xff0000, 0x00ff00 and 0x0000ff, passes.
            if ((screen.root_depth == 24 || screen.root_depth == 32) && thirtyTwoBits &&
                visual._class == XCB_VISUAL_CLASS_TRUE_COLOR && visual.red_mask == 0xff0000 &&
                visual.green_mask == 0x00ff00 && visual.blue_mask == 0x0000ff)
                return std::nullopt;
            return "the screen's visual (depth " + std::to_string(screen.root_depth) +
                   ") is not 24- or 32-bit TrueColor xRGB";
        }
    }
    return "the screen's visual is not listed";
}

const xcb_screen_t* screenWithRoot(xcb_connection_t* connection, xcb_window_t root)
{
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it))
        if (root == 0 || it.data->root == root)
            return it.data;
    return nullptr;
}

bool toolkitDrawingAsked()
{
    return qEnvironmentVariable("CORVALEN_DRAW") == QLatin1String("toolkit");
}

std::optional<std::string> x11PresenterUnusable()
{
    xcb_connection_t* connection = toolkitConnection();
    if (!connection)
        return "the display is not X11";
    const xcb_screen_t* screen = screenWithRoot(connection, 0);
    if (!screen)
        return "the X server has no screen";
    return unusableScreen(connection, *screen);
}

}  // namespace corvalen
