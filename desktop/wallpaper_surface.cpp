/*
 * Makes one undecorated, input-transparent top-level window per monitor and marks it as an EWMH
 * desktop window before it is mapped. Frame presentation is forwarded to the presenter of the
 * embedded sky. The surface also filters native xcb events for visibility notifications on its own
 * window, so a fully covered wallpaper reports that it is not exposed and calls the exposure
 * listener whenever that changes.
 */
#include "wallpaper_surface.h"

#include "xcb_pointer.h"

#include <QCoreApplication>
#include <QWidget>
#include <QtMath>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace corvalen {

namespace {

// Interns the name, creating the atom if it does not exist, and waits for the reply, so each call
// is a round trip. Without a reply it returns XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const XcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// What the window manager reads when it is asked to map the window, so all
// of it is set before: a desktop window, below the others, on every
// workspace, in no task bar or pager.
void markAsDesktop(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_atom_t type = atom(connection, "_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                        atom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    // These four states replace any state list the window already has.
    const std::array<xcb_atom_t, 4> states{atom(connection, "_NET_WM_STATE_BELOW"),
                                           atom(connection, "_NET_WM_STATE_STICKY"),
                                           atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                           atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                        atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    // Under EWMH, a _NET_WM_DESKTOP of 0xFFFFFFFF means the window is on all desktops.
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                        atom(connection, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);

    // Told when other windows cover it wholly, besides the toolkit's own events.
    const XcbPointer<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    if (attributes) {
        // The visibility bit is ORed into the current mask, so the events the toolkit already
        // selected stay selected.
        const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
        xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    }
}

}  // namespace

WallpaperSurface::WallpaperSurface(xcb_connection_t* connection, const QRect& pixels)
    : connection_(connection),
      view_(std::make_unique<QWidget>()),
      sky_(makeSkySurface(frame(), view_.get()))
{
    fillWith(*view_, *sky_.widget);
    // WindowTransparentForInput passes clicks through. WindowStaysOnBottomHint keeps the window
    // under the others, as the desktop type does.
    view_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                          Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnBottomHint);
    // The toolkit's own name for the type, so it never writes another.
    view_->setAttribute(Qt::WA_X11NetWmWindowTypeDesktop);
    view_->setAttribute(Qt::WA_ShowWithoutActivating);
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setWindowTitle("Corvalen wallpaper");
    // winId() creates the native window now, so markAsDesktop can set its properties before show()
    // maps it.
    window_ = static_cast<xcb_window_t>(view_->winId());  // made now, mapped by show()
    markAsDesktop(connection_, window_);
    // The filter is installed before show(), so the first visibility event after mapping is not
    // missed.
    QCoreApplication::instance()->installNativeEventFilter(this);
    place(pixels);
    view_->show();
}

WallpaperSurface::~WallpaperSurface()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

void WallpaperSurface::place(const QRect& pixels)
{
    // pixels is in device pixels, so it is divided by the ratio to get toolkit units. The origin
    // is floored and the size ceiled so the window covers the whole monitor; at ratio 2, x 1921
    // becomes 960 and width 1279 becomes 640.
    const qreal ratio = view_->devicePixelRatioF();
    view_->setGeometry(qFloor(pixels.x() / ratio), qFloor(pixels.y() / ratio),
                       qCeil(pixels.width() / ratio), qCeil(pixels.height() / ratio));
}

QSize WallpaperSurface::frameSize() const { return sky_.presenter->frameSize(); }

qreal WallpaperSurface::devicePixelRatio() const { return sky_.presenter->devicePixelRatio(); }

void WallpaperSurface::showFrame() { sky_.presenter->showFrame(); }

// Being covered overrides whatever the presenter says about exposure.
bool WallpaperSurface::isExposed() const { return !covered_ && sky_.presenter->isExposed(); }

void WallpaperSurface::setExposureListener(std::function<void()> listener)
{
    // A copy is kept so nativeEventFilter can call the same listener when coverage changes.
    listener_ = std::move(listener);
    sky_.presenter->setExposureListener(listener_);
}

const FrameCounts& WallpaperSurface::counts() const { return sky_.presenter->counts(); }

bool WallpaperSurface::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit 0x80 marks events sent with SendEvent; masking it lets those count as
    // visibility events too.
    if ((event->response_type & ~0x80) != XCB_VISIBILITY_NOTIFY)
        return false;
    const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
    if (visibility->window != window_)
        return false;
    // Only full obscuring counts as covered, so a partly obscured wallpaper keeps drawing.
    const bool covered = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
    // The listener runs only when coverage actually changes, not on every repeated notification.
    if (covered != covered_) {
        covered_ = covered;
        if (listener_)
            listener_();
    }
    // Always returns false, so the toolkit still handles every event itself.
    return false;
}

}  // namespace corvalen
