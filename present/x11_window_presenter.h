#pragma once

#include "frame_damage.h"
#include "frame_renderer.h"
#include "presenter.h"

#include <xcb/xcb.h>

#include <QImage>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvalen {

class FrameRecording;

// Why the sky cannot have an X window of its own on this display (not X11,
// or a screen visual whose pixels are not 32-bit xRGB), or nothing.
std::optional<std::string> x11PresenterUnusable();

// CORVALEN_DRAW=toolkit asks for the toolkit's window buffer instead of the
// sky's own X window, for tools between the program and the server that
// cannot follow shared-memory completion events (xtrace loses the
// connection on them now and then).
bool toolkitDrawingAsked();

// The sky on an X window of its own, a child of `parent`, filled from an
// image the program keeps: in shared memory (MIT-SHM) where the server
// offers it, else sent in put-image requests. Only the rectangles a frame
// changes are drawn and sent, with no round trip to the server per frame;
// the image is written again only once the server has said it finished
// reading it, and a frame that arrives before then waits, replaced by any
// newer one. Exposes are answered from the image, so they draw no new random
// numbers.
//
// The window lives on an X connection of its own, read on the toolkit's
// thread: through the toolkit's connection the server's answers would wake
// its reader thread, then the main thread, and every request would be a
// checked one (an allocation each) so that its errors stay out of the
// toolkit's log. While frames come the socket is read at each frame, where
// the last frame's "done" is long waiting, so a frame costs one wakeup, the
// tick's; only when the server is slower than the frames, and between
// frames (a still or hidden sky), does data on the socket wake the program.
// Errors on the window (it is destroyed under us) arrive here and are
// dropped: the sky just stops. A put the server refuses (another client
// freed what it draws with) ends the wait as its "done" would.
class X11WindowPresenter final : public QObject, public Presenter {
    Q_OBJECT
public:
    struct Options {
        // Below MIT-SHM's: shared memory is not even tried.
        bool sharedMemory = true;
        // Caps the bytes of one put-image request below the server's limit.
        std::uint32_t maxRequestBytes = 0;
        // With shared memory: a frame's rectangles as the clip list of one
        // copy from a pixmap on the image, where the server offers such
        // pixmaps, rather than a put-image request each.
        bool clippedCopy = true;
    };

    // Null when there is no usable X11 display (x11PresenterUnusable()) or
    // the window cannot be made.
    static std::unique_ptr<X11WindowPresenter> create(const FrameRecording& frame,
                                                      xcb_window_t parent, Options options);
    static std::unique_ptr<X11WindowPresenter> create(const FrameRecording& frame,
                                                      xcb_window_t parent)
    {
        return create(frame, parent, Options{});
    }
    ~X11WindowPresenter() override;
    X11WindowPresenter(const X11WindowPresenter&) = delete;
    X11WindowPresenter& operator=(const X11WindowPresenter&) = delete;

    xcb_window_t window() const { return window_; }
    bool usesSharedMemory() const { return segment_ != 0; }
    // Whether a frame's rectangles go in one clipped copy.
    bool usesClippedCopy() const { return pixmap_ != 0; }
    // Whether the server still reads the image; frames wait meanwhile.
    bool isSending() const { return sending_; }
    // What the put-image requests draw with.
    xcb_gcontext_t graphicsContext() const { return gc_; }
    // Frames are painted at `units`; the window is that times `ratio` pixels.
    // The last frame is drawn again, whole, at the new size.
    void setSize(QSize units, qreal ratio);
    // Where the window sits in its parent, in pixels.
    void moveTo(QPoint pixels);
    // Shown or hidden with the client area it fills.
    void setMapped(bool mapped);
    // Below every other child of the parent.
    void lower();
    // Returns once the server has carried out every request sent so far (a
    // round trip), for whoever reads the window back on another connection.
    void waitForServer();

    QSize frameSize() const override { return units_; }
    qreal devicePixelRatio() const override { return ratio_; }
    void showFrame() override;
    bool isExposed() const override;
    void setExposureListener(std::function<void()> listener) override
    {
        exposureListener_ = std::move(listener);
    }
    const FrameCounts& counts() const override { return counts_; }

private:
    X11WindowPresenter(const FrameRecording& frame, xcb_connection_t* connection, Options options);
    bool makeWindow(xcb_connection_t* toolkit, xcb_window_t parent);
    // A fresh image at the window's pixel size, in shared memory if it can be.
    void makeImage();
    void dropImage();
    void drawWhole();
    void drawChanged();
    // Sends image pixels to the window; the last of a batch asks the server
    // to say when it is done reading.
    void send(const QRect& pixels, bool last);
    // The server has read the image, or refused the put: the frame or
    // resize that waited for it.
    void drawWaiting();
    void sendUnshared(const QRect& pixels);
    // Sends the rectangles (not overlapping) as one copy from the image's
    // pixmap, clipped to them; the server says when it is done.
    void sendClipped(std::span<const QRect> pixels);
    void windowGone();
    // Selects the structure events of the windows the sky's window lies in,
    // up to the root, and notes which are unmapped: X tells a window
    // nothing when an ancestor hides it (a settings dialog minimised with
    // the preview the sky fills). Round trips: at the start and when an
    // ancestor moves to another parent.
    void watchAncestors();
    void notifyExposure();
    // Sends what is queued, then handles any event that came meanwhile.
    void flush();
    // Handles the events read so far, reading the socket first if `read`.
    void handleEvents(bool read);
    void handle(const xcb_generic_event_t& event);
    // Whether data on the socket wakes the program.
    void listen(bool on);

    // A put-image request's own fields, with the longer length of a big request.
    static constexpr std::uint32_t kPutImageHeader = 28;

    const FrameRecording& frame_;
    xcb_connection_t* connection_;  // our own
    QSocketNotifier* readable_ = nullptr;
    // While not listening, looks now and then whether frames have stopped
    // (restarting a timer at every frame would allocate).
    QTimer idle_;
    std::chrono::steady_clock::time_point lastFrame_;
    bool listening_ = true;
    bool lost_ = false;  // the connection broke
    bool handling_ = false;
    Options options_;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    std::uint8_t depth_ = 24;
    std::uint8_t shmCompletion_ = 0;  // the completion event's type, 0 without MIT-SHM
    bool sharedPixmaps_ = false;      // the server makes pixmaps on shared memory
    xcb_gcontext_t copyGc_ = 0;       // what clipped copies draw with
    std::uint32_t maxRequestBytes_ = 0;

    QPoint position_;
    QSize units_;
    qreal ratio_ = 1;
    QSize pixels_;
    // The pixels the window shows, in shared memory or the program's own.
    QImage image_;
    std::uint32_t segment_ = 0;  // the server's name for the shared memory
    void* shared_ = nullptr;
    xcb_pixmap_t pixmap_ = 0;  // the server's view of the shared image, 0 if none
    std::vector<std::uint32_t> rows_;  // a rectangle's rows packed for a put-image request

    FrameRenderer renderer_;
    FrameDamage damage_;
    RasterSurface::State frameStart_;
    RasterSurface::State frameEnd_;
    std::array<QRect, DamageRects::kCapacity> clips_{};
    std::array<xcb_rectangle_t, DamageRects::kCapacity> clipList_{};  // the same, for the server
    // The server has yet to finish reading the image. Requests are read in
    // order, so the newest batch's last put, once done, speaks for all.
    bool sending_ = false;
    unsigned int lastPut_ = 0;  // its sequence number
    bool framePending_ = false;
    bool wholePending_ = false;  // a resize waits for the server to finish reading
    bool mapped_ = false;
    bool visible_ = false;  // not fully covered
    static constexpr int kMaxAncestors = 16;  // beyond, a deeper one is not watched
    std::array<xcb_window_t, kMaxAncestors> ancestors_{};  // parent first
    int ancestorCount_ = 0;
    std::uint32_t unmappedAncestors_ = 0;  // bit k: ancestors_[k] is unmapped
    bool gone_ = false;
    std::function<void()> exposureListener_;
    FrameCounts counts_;
};

}  // namespace corvalen
