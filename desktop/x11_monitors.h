#pragma once

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QRect>

#include <vector>

namespace corvalen {

// The active RandR monitors of the root window's screen, in the root
// window's pixels, the primary first; the whole root window when the server
// has no RandR 1.5 or names no monitor.
std::vector<QRect> x11Monitors(xcb_connection_t* connection, xcb_window_t root);

// Follows the monitors while the program runs: RandR tells this client when
// outputs, their modes or the monitors change (the toolkit selects the same
// events on the same connection), and changed() comes once the list read
// again differs. Several events in a row are read as one change.
class X11MonitorWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    X11MonitorWatch(xcb_connection_t* connection, xcb_window_t root, QObject* parent = nullptr);
    ~X11MonitorWatch() override;

    const std::vector<QRect>& monitors() const { return monitors_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void changed();

private:
    void reread();

    xcb_connection_t* connection_;
    xcb_window_t root_;
    int randrEvents_ = -1;  // the first event number of RandR, or -1 without it
    bool rereadQueued_ = false;
    std::vector<QRect> monitors_;
};

}  // namespace corvalen
