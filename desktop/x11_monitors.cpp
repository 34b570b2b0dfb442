/*
 * Reads the screen's monitor rectangles through RandR 1.5 GetMonitors, falling back to the root
 * window's whole area, and keeps a watcher's copy of that list current. The watcher selects RandR
 * change events on the root when the server has 1.5, then sees every X event the toolkit receives
 * through a native event filter. A screen-change or notify event queues one zero-delay reread, and
 * the reread emits changed() only when the new list differs from the stored one. The constructor
 * reads the list once, so monitors() is filled before any event arrives.
 */
#include "x11_monitors.h"

#include "xcb_pointer.h"

#include <xcb/randr.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace corvalen {

namespace {

bool hasMonitors(xcb_connection_t* connection)
{
    // xcb_get_extension_data gives the connection's QueryExtension answer for RandR; when RandR is
    // absent, neither GetMonitors nor its events are used.
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xcb_randr_id);
    if (!extension || !extension->present)
        return false;
    // GetMonitors needs 1.5; the server answers with the version it speaks, so 1.6 or 2.0 pass and
    // 1.4 fails.
    const XcbPointer<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(
        connection, xcb_randr_query_version(connection, 1, 5), nullptr));
    return version && (version->major_version > 1 ||
                       (version->major_version == 1 && version->minor_version >= 5));
}

QRect rootArea(xcb_connection_t* connection, xcb_window_t root)
{
    const XcbPointer<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr));
    return geometry ? QRect(0, 0, geometry->width, geometry->height) : QRect();
}

}  // namespace

std::vector<QRect> x11Monitors(xcb_connection_t* connection, xcb_window_t root)
{
    std::vector<QRect> monitors;
    if (hasMonitors(connection)) {
        // The last argument 1 asks for active monitors only.
        const XcbPointer<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(
            connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const QRect area(it.data->x, it.data->y, it.data->width, it.data->height);
                // Monitors with no width or height never reach callers.
                if (area.isEmpty())
                    continue;
                // Putting the primary at the front keeps the primary-first rule; the others keep
                // the server's order.
                if (it.data->primary)
                    monitors.insert(monitors.begin(), area);
                else
                    monitors.push_back(area);
            }
        }
    }
    // Reached when RandR is missing, the reply failed, or every monitor was empty; an empty root
    // geometry then leaves the list empty.
    if (monitors.empty()) {
        const QRect whole = rootArea(connection, root);
        if (!whole.isEmpty())
            monitors.push_back(whole);
    }
    return monitors;
}

X11MonitorWatch::X11MonitorWatch(xcb_connection_t* connection, xcb_window_t root, QObject* parent)
    : QObject(parent), connection_(connection), root_(root)
{
    if (hasMonitors(connection)) {
        // Set only here, so without RandR 1.5 it stays -1 and the filter ignores every event.
        randrEvents_ = xcb_get_extension_data(connection, &xcb_randr_id)->first_event;
        // The toolkit asks for these too; asking for the same set keeps its own.
        xcb_randr_select_input(
            connection, root,
            XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY);
        // Sends the selection now, before the first read of the list below.
        xcb_flush(connection);
    }
    monitors_ = x11Monitors(connection, root);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11MonitorWatch::~X11MonitorWatch() { QCoreApplication::instance()->removeNativeEventFilter(this); }

bool X11MonitorWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || randrEvents_ < 0)
        return false;
    // The high bit marks events sent by SendEvent; masking it lets those count as well.
    const int type = static_cast<const xcb_generic_event_t*>(message)->response_type & ~0x80;
    if ((type == randrEvents_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
         type == randrEvents_ + XCB_RANDR_NOTIFY) &&
        !rereadQueued_) {
        // A change of layout comes as a burst of events: read it once after them.
        rereadQueued_ = true;
        QTimer::singleShot(0, this, &X11MonitorWatch::reread);
    }
    return false;  // the toolkit follows the screens too
}

void X11MonitorWatch::reread()
{
    // Cleared first, so a later burst of events queues a new reread.
    rereadQueued_ = false;
    std::vector<QRect> now = x11Monitors(connection_, root_);
    // A layout change that leaves the rectangles as they were emits nothing.
    if (now == monitors_)
        return;
    monitors_ = std::move(now);
    emit changed();
}

}  // namespace corvalen
