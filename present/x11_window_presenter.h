#pragma once

#include "frame_damage.h"
#include "frame_renderer.h"
#include "presenter.h"
#include "x11_ancestor_watch.h"
#include "x11_connection.h"
#include "x11_image_sender.h"
#include "x11_screen_check.h"
#include "x11_sky_window.h"

#include <xcb/xcb.h>

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace corvalen {

class FrameRecording;

// The sky on an X window of its own, a child of `parent`, filled from an
// image the program keeps: in shared memory (MIT-SHM) where the server
// offers it, else sent in put-image requests. Only the rectangles a frame
// changes are drawn and sent, with no round trip to the server per frame;
// the image is written again only once the server has said it finished
// reading it, and a frame that arrives before then waits, replaced by any
// newer one. Exposes are answered from the image, so they draw no new random
// numbers.
//
// It composes the parts that do each job: its own X connection and its
// reading (X11Connection), the window (X11SkyWindow), the image and its
// sending (X11ImageSender) and the watch on the windows the sky lies in
// (X11AncestorWatch); what it decides itself is which frame is drawn when.
// Errors on the window (it is destroyed under us) arrive here and are
// dropped: the sky just stops. A put the server refuses (another client
// freed what it draws with) ends the wait as its "done" would.
class X11WindowPresenter final : public QObject, public Presenter {
    Q_OBJECT
public:
    // How the image is sent: shared memory, the largest request, and
    // the clipped copy (see X11ImageSender::Settings).
    using Options = X11ImageSender::Settings;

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

    xcb_window_t window() const { return window_.id(); }
    bool usesSharedMemory() const { return image_.usesSharedMemory(); }
    // Whether a frame's rectangles go in one clipped copy.
    bool usesClippedCopy() const { return image_.usesClippedCopy(); }
    // Whether the server still reads the image; frames wait meanwhile.
    bool isSending() const { return image_.isSending(); }
    // What the put-image requests draw with.
    xcb_gcontext_t graphicsContext() const { return image_.graphicsContext(); }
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
    X11WindowPresenter(const FrameRecording& frame, std::unique_ptr<X11Connection> connection,
                       Options options);
    bool makeWindow(xcb_connection_t* toolkit, xcb_window_t parent);
    void drawWhole();
    void drawChanged();
    // The server has read the image, or refused the put: the frame or
    // resize that waited for it.
    void drawWaiting();
    void windowGone();
    void connectionLost();
    void notifyExposure();
    void flush() { connection_->flush(); }
    void handle(const xcb_generic_event_t& event);

    const FrameRecording& frame_;
    // First, so that it is closed last, after every request below.
    std::unique_ptr<X11Connection> connection_;
    X11ImageSender image_;
    X11SkyWindow window_;
    X11AncestorWatch ancestors_;

    QPoint position_;
    QSize units_;
    qreal ratio_ = 1;
    QSize pixels_;

    FrameRenderer renderer_;
    FrameDamage damage_;
    RasterSurface::State frameStart_;
    RasterSurface::State frameEnd_;
    std::array<QRect, DamageRects::kCapacity> clips_{};
    bool framePending_ = false;
    bool wholePending_ = false;  // a resize waits for the server to finish reading
    bool mapped_ = false;
    bool visible_ = false;  // not fully covered
    bool gone_ = false;
    std::function<void()> exposureListener_;
    FrameCounts counts_;
};

}  // namespace corvalen
