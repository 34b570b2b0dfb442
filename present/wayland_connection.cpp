#include "wayland_connection.h"

#include <wayland-client.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <cerrno>

namespace corvalen {

std::unique_ptr<WaylandConnection> WaylandConnection::open(std::string* why)
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        const QByteArray name = qgetenv("WAYLAND_DISPLAY");
        if (why)
            *why = "no Wayland compositor answers at '" +
                   (name.isEmpty() ? std::string("wayland-0") : name.toStdString()) + "'";
        return nullptr;
    }
    return std::unique_ptr<WaylandConnection>(new WaylandConnection(display));
}

WaylandConnection::WaylandConnection(wl_display* display)
    : display_(display), notifier_(wl_display_get_fd(display), QSocketNotifier::Read)
{
    connect(&notifier_, &QSocketNotifier::activated, this, &WaylandConnection::read);
    // Everything asked for in one turn of the event loop goes out together.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &WaylandConnection::flush);
}

WaylandConnection::~WaylandConnection()
{
    notifier_.setEnabled(false);
    wl_display_disconnect(display_);
}

bool WaylandConnection::flush()
{
    if (broken_)
        return false;
    // A full socket (EAGAIN) keeps the rest for the next turn.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        fail();
        return false;
    }
    return true;
}

void WaylandConnection::read()
{
    if (broken_)
        return;
    // Events already queued must be dispatched before reading more.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) {
            fail();
            return;
        }
    }
    // The descriptor is readable: this does not block.
    if (wl_display_read_events(display_) < 0) {
        fail();
        return;
    }
    for (;;) {
        if (wl_display_dispatch_pending(display_) < 0) {
            fail();
            return;
        }
        emit dispatched();
        // What the listeners read meanwhile (a round trip of a new surface)
        // reached the default queue without waking the notifier again.
        if (wl_display_prepare_read(display_) == 0) {
            wl_display_cancel_read(display_);
            return;
        }
    }
}

void WaylandConnection::fail()
{
    broken_ = true;
    notifier_.setEnabled(false);
    emit broken();
}

}  // namespace corvalen
