#include "foreign_window_watch.h"

#include <QCoreApplication>

namespace corvalen {

ForeignWindowWatch::ForeignWindowWatch(xcb_window_t window, QSize size, QObject* parent)
    : QObject(parent), window_(window), size_(size)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ForeignWindowWatch::~ForeignWindowWatch()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ForeignWindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & ~0x80) {
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
        const QSize size(configure->width, configure->height);
        // A move or restack also reports the size: pass on only changes.
        if (configure->window == window_ && size != size_) {
            size_ = size;
            emit windowResized(size);
        }
        break;
    }
    case XCB_DESTROY_NOTIFY:
        if (static_cast<const xcb_destroy_notify_event_t*>(message)->window == window_)
            emit windowDestroyed();
        break;
    default: break;
    }
    // The toolkit sees every event too: it may know the window as well.
    return false;
}

}  // namespace corvalen
