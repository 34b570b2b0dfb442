#pragma once

#include <xcb/xcb.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace corvalen {

// An X connection of the program's own to the toolkit's display, read on
// the toolkit's thread: through the toolkit's connection the server's
// answers would wake its reader thread, then the main thread, and every
// request would be a checked one (an allocation each) so that its errors
// stay out of the toolkit's log.
//
// While frames come the socket is read at each frame, where the last
// frame's "done" is long waiting, so a frame costs one wakeup, the tick's;
// only when the server is slower than the frames, and between frames (a
// still or hidden sky), does data on the socket wake the program.
class X11Connection final : public QObject {
    Q_OBJECT
public:
    // Null when the display (DISPLAY) cannot be reached.
    static std::unique_ptr<X11Connection> open();
    // Sends what is still queued, and hangs up.
    ~X11Connection() override;
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    // What handles each event and error, and what is told, once, that the
    // server went away.
    void setHandlers(std::function<void(const xcb_generic_event_t&)> handle,
                     std::function<void()> lost);

    // From now on data on the socket wakes the program when it listens.
    void startReading();
    // Data on the socket no longer wakes the program.
    void stopReading();
    // Whether data on the socket wakes the program.
    void listen(bool on);
    // A frame was sent now: frames have not stopped.
    void noteFrame() { lastFrame_ = std::chrono::steady_clock::now(); }
    // Sends what is queued, then handles any event that came meanwhile.
    void flush();
    // Handles the events read so far, reading the socket first if `read`.
    void handleEvents(bool read);
    // Returns once the server has carried out every request sent so far (a
    // round trip).
    void waitForServer();

private:
    explicit X11Connection(xcb_connection_t* connection) : connection_(connection) {}

    xcb_connection_t* connection_;
    QSocketNotifier* readable_ = nullptr;
    // While not listening, looks now and then whether frames have stopped
    // (restarting a timer at every frame would allocate).
    QTimer idle_;
    std::chrono::steady_clock::time_point lastFrame_;
    bool listening_ = true;
    bool lost_ = false;  // the connection broke
    bool handling_ = false;
    std::function<void(const xcb_generic_event_t&)> handle_;
    std::function<void()> lostHandler_;
};

}  // namespace corvalen
