#include "x11_connection.h"

#include <cstdlib>

namespace corvalen {

std::unique_ptr<X11Connection> X11Connection::open()
{
    // The toolkit's display (DISPLAY), on a connection of our own.
    xcb_connection_t* own = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(own)) {
        xcb_disconnect(own);
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(own));
}

X11Connection::~X11Connection()
{
    stopReading();
    xcb_flush(connection_);
    xcb_disconnect(connection_);
}

void X11Connection::setHandlers(std::function<void(const xcb_generic_event_t&)> handle,
                                std::function<void()> lost)
{
    handle_ = std::move(handle);
    lostHandler_ = std::move(lost);
}

void X11Connection::startReading()
{
    readable_ = new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read,
                                    this);
    connect(readable_, &QSocketNotifier::activated, this, [this] { handleEvents(true); });
    idle_.setInterval(250);
    connect(&idle_, &QTimer::timeout, this, [this] {
        // Longer than the slowest weather's 25 ms between frames.
        if (std::chrono::steady_clock::now() - lastFrame_ < std::chrono::milliseconds(100))
            return;
        idle_.stop();
        listen(true);
        handleEvents(true);
    });
}

void X11Connection::stopReading()
{
    delete readable_;
    readable_ = nullptr;
}

void X11Connection::waitForServer()
{
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    handleEvents(false);
}

void X11Connection::flush()
{
    xcb_flush(connection_);
    // Waiting for an answer, or for room to write, may have read events
    // that the socket will not announce again.
    handleEvents(false);
}

void X11Connection::listen(bool on)
{
    if (on == listening_ || lost_ || !readable_)
        return;
    readable_->setEnabled(on);
    listening_ = on;
    if (!on && !idle_.isActive())
        idle_.start();
}

void X11Connection::handleEvents(bool read)
{
    // An event's handling sends requests and flushes; the loop below takes
    // whatever that read.
    if (handling_)
        return;
    handling_ = true;
    while (xcb_generic_event_t* event =
               read ? xcb_poll_for_event(connection_) : xcb_poll_for_queued_event(connection_)) {
        if (handle_)
            handle_(*event);
        std::free(event);
    }
    handling_ = false;
    if (xcb_connection_has_error(connection_) && !lost_) {
        // The server went away: nothing more to read.
        listen(false);
        lost_ = true;
        idle_.stop();
        if (lostHandler_)
            lostHandler_();
    }
}

}  // namespace corvalen
