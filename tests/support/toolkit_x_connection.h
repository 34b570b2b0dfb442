#pragma once

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QSize>

#include <cstdint>

namespace corvalen::testing {

// The toolkit's own xcb connection (the application must be on xcb).
xcb_connection_t* toolkitConnection();

// A window's pixels as the server holds them, read on the toolkit's own
// connection, so after every request sent on it; null if it cannot be read
// (the window is not viewable, or not that big).
QImage windowPixels(xcb_window_t window, QSize size);

// Counts the X errors that reach the toolkit's connection, as its handler
// would see them. The count is read once a message sent after them all has
// come back through the event queue, so no error still in flight is missed
// and every event the server sent before it has reached the filters.
class ToolkitErrorWatch : public QAbstractNativeEventFilter {
public:
    ToolkitErrorWatch();
    ~ToolkitErrorWatch() override;
    ToolkitErrorWatch(const ToolkitErrorWatch&) = delete;
    ToolkitErrorWatch& operator=(const ToolkitErrorWatch&) = delete;

    // Every error so far, or -1 if the marker never came back.
    int errorsSoFar();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    xcb_connection_t* connection_;
    xcb_window_t window_;
    std::uint32_t sent_ = 0;
    std::uint32_t received_ = 0;
    int errors_ = 0;
};

}  // namespace corvalen::testing
