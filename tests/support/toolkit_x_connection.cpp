/*
 * Reads window pixels and counts X errors on Qt's own xcb connection, so every request the toolkit
 * sent earlier is processed first. ToolkitErrorWatch makes a 1x1 input-only window and installs
 * itself as a native event filter. errorsSoFar sends that window a client message carrying a
 * rising number, then runs Qt's event loop until the filter has seen the number come back. Errors
 * the filter counted by then are the ones reported.
 */
#include "toolkit_x_connection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

#include <cstdlib>

namespace corvalen::testing {

xcb_connection_t* toolkitConnection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

QImage windowPixels(xcb_window_t window, QSize size)
{
    xcb_connection_t* connection = toolkitConnection();
    // A blocking GetImage in ZPixmap form with every plane; a failed request gives a null reply,
    // and its error is dropped.
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                          static_cast<std::uint16_t>(size.width()),
                                          static_cast<std::uint16_t>(size.height()), ~0u),
                            nullptr);
    if (!reply)
        return {};
    QImage image(size, QImage::Format_RGB32);
    const auto* data = xcb_get_image_data(reply);
    // Only a reply of exactly 4 bytes per pixel with no row padding is used; a 100x50 window needs
    // 20000 bytes, and any other length gives a null image.
    if (xcb_get_image_data_length(reply) == size.width() * size.height() * 4) {
        for (int y = 0; y < size.height(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(data) + y * size.width();
            auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                to[x] = from[x] | 0xff000000u;  // a 24-bit window's pad byte is undefined
        }
    } else {
        image = QImage();
    }
    // xcb allocates replies with malloc, so free releases them.
    std::free(reply);
    return image;
}

ToolkitErrorWatch::ToolkitErrorWatch()
    : connection_(toolkitConnection()), window_(xcb_generate_id(connection_))
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    // The window is never mapped; it only gives the markers a destination that belongs to this
    // connection.
    xcb_create_window(connection_, 0, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ToolkitErrorWatch::~ToolkitErrorWatch()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
}

int ToolkitErrorWatch::errorsSoFar()
{
    xcb_client_message_event_t marker{};
    marker.response_type = XCB_CLIENT_MESSAGE;
    marker.format = 32;
    marker.window = window_;
    // Pre-incremented, so the first marker carries 1 and received_ starting at 0 never matches
    // early.
    marker.data.data32[0] = ++sent_;
    // With no event mask, the event goes to the window's maker: us.
    xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&marker));
    xcb_flush(connection_);
    // qWaitFor processes events while it waits, which lets the filter run; after 5 seconds without
    // the marker the result is -1.
    if (!QTest::qWaitFor([this] { return received_ == sent_; }, 5000))
        return -1;
    return errors_;
}

bool ToolkitErrorWatch::nativeEventFilter(const QByteArray&, void* message, qintptr*)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // In xcb, response type 0 marks an error.
    if (event->response_type == 0)
        ++errors_;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    // Masking with 0x7f drops the sent-event bit that SendEvent sets. The marker is consumed so Qt
    // never handles it.
    if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && client->window == window_) {
        received_ = client->data.data32[0];
        return true;
    }
    return false;
}

}  // namespace corvalen::testing
