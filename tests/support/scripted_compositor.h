#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct wl_client;
struct wl_display;
struct wl_event_loop;
struct wl_event_source;
struct wl_resource;

namespace corvalen::testing {

// A Wayland compositor of the test's own, on a thread of its own, that shows
// nothing and answers only when the test says so: a frame callback is done,
// or a buffer released, on request, so a test can hold a buffer or a frame
// as long as it likes (a real compositor decides that itself). It offers
// wl_compositor 4, wl_shm, one wl_output and the layer shell, whose
// surfaces it configures at the size given. The test's client end of the
// connection is `clientFd()`, to be passed to wl_display_connect_to_fd.
//
// It remembers every commit that carried a buffer, with the buffer's pixels
// as they were then, and keeps them while it holds the buffer: a holder that
// finds the pixels of a buffer it holds changed (at a later commit, at its
// release, or when asked) notes it in `violations()`.
class ScriptedCompositor {
public:
    struct Commit {
        int buffer;      // buffers are numbered in the order they are first attached
        QImage picture;  // the buffer's pixels when committed
    };

    explicit ScriptedCompositor(QSize layerSize);
    ~ScriptedCompositor();
    ScriptedCompositor(const ScriptedCompositor&) = delete;
    ScriptedCompositor& operator=(const ScriptedCompositor&) = delete;

    bool started() const { return clientFd_ >= 0; }
    // The client's end, once: the connection then owns it.
    int takeClientFd() { return std::exchange(clientFd_, -1); }

    // Every frame callback asked for so far is done.
    void finishFrames();
    // The compositor is done reading this buffer.
    void release(int buffer);
    // Whether each held buffer still has the pixels it was committed with.
    void checkHeld();

    std::vector<Commit> commits();
    std::vector<int> held();
    int framesAsked();
    QStringList violations();

    // What the protocol's handlers reach; the thread alone touches these.
    struct State;

private:
    // Runs `job` on the compositor's thread and returns once it has run and
    // what it sent has gone out.
    void call(std::function<void()> job);
    void run();

    std::unique_ptr<State> state_;
    int clientFd_ = -1;
    int wake_ = -1;  // an eventfd the thread listens on
    wl_event_source* woken_ = nullptr;
    std::mutex mutex_;
    std::condition_variable done_;
    std::deque<std::function<void()>> jobs_;
    long long queued_ = 0;
    long long finished_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace corvalen::testing
