#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>
#include <string>

struct wl_display;

namespace corvalen {

// A Wayland connection of the program's own, beside the toolkit's (or with
// no toolkit window at all), read on the event loop: whenever the
// compositor has sent something, the events are read and those of the
// default queue dispatched, then dispatched() lets the presenters dispatch
// their own queues. Requests are flushed before the event loop sleeps.
class WaylandConnection final : public QObject {
    Q_OBJECT
public:
    // Null, with why, when no compositor answers (WAYLAND_DISPLAY).
    static std::unique_ptr<WaylandConnection> open(std::string* why);
    ~WaylandConnection() override;
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return display_; }
    // Sends what is queued; false once the connection is gone.
    bool flush();

signals:
    // Events were read and the default queue's dispatched.
    void dispatched();
    // The compositor went away or broke the connection; nothing more comes.
    void broken();

private:
    explicit WaylandConnection(wl_display* display);
    void read();
    void fail();

    wl_display* display_;
    QSocketNotifier notifier_;
    bool broken_ = false;
};

}  // namespace corvalen
