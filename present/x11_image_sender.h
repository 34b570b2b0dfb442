#pragma once

#include "frame_damage.h"

#include <xcb/xcb.h>

#include <QImage>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace corvalen {

// The pixels an X window shows, kept by the program, and their sending to
// that window: in shared memory (MIT-SHM) where the server offers it, else
// in put-image requests. With shared memory the server says when it has
// read what was sent, and the image must not be written before then.
class X11ImageSender {
public:
    struct Settings {
        // Below MIT-SHM's: shared memory is not even tried.
        bool sharedMemory = true;
        // Caps the bytes of one put-image request below the server's limit.
        std::uint32_t maxRequestBytes = 0;
        // With shared memory: several rectangles as the clip list of one
        // copy from a pixmap on the image, where the server offers such
        // pixmaps, rather than a put-image request each.
        bool clippedCopy = true;
    };

    // Asks the server, once, what it offers; the answers are kept by the
    // connection.
    X11ImageSender(xcb_connection_t* connection, Settings settings);

    // What the requests draw with, on `window`, which has `depth`.
    void makeContexts(xcb_window_t window, std::uint8_t depth);
    // Frees them (also when the window is gone: they are the connection's).
    void freeContexts();
    // A fresh image of `pixels` at `ratio`, in shared memory if it can be.
    void make(QSize pixels, qreal ratio);
    void drop();

    QImage& image() { return image_; }
    bool usesSharedMemory() const { return segment_ != 0; }
    // Whether several rectangles go in one clipped copy.
    bool usesClippedCopy() const { return pixmap_ != 0; }
    // What one more rectangle costs, in pixels, as the image is sent.
    qint64 rectCost() const { return pixmap_ != 0 ? kClippedRectCost : kRectCost; }
    xcb_gcontext_t graphicsContext() const { return gc_; }

    // Sends the rectangles (within the image, not overlapping); the server
    // says when it is done reading them.
    void send(std::span<const QRect> pixels);
    // Sends one area; the last of a batch asks the server to say when it is
    // done reading.
    void send(const QRect& pixels, bool last);
    // Whether the server still reads the image.
    bool isSending() const { return sending_; }
    // The server has read the image (or refused the put): it may be written.
    void serverDone() { sending_ = false; }
    // Whether `event` says the server is done with the newest batch: its
    // completion, or the refusal of its last put (another client freed what
    // it draws with).
    bool isAnswer(const xcb_generic_event_t& event) const;

private:
    void sendUnshared(const QRect& pixels);
    // Sends the rectangles as one copy from the image's pixmap, clipped to
    // them; the server says when it is done.
    void sendClipped(std::span<const QRect> pixels);

    // A put-image request's own fields, with the longer length of a big request.
    static constexpr std::uint32_t kPutImageHeader = 28;

    xcb_connection_t* connection_;
    std::uint8_t shmCompletion_ = 0;  // the completion event's type, 0 without MIT-SHM
    bool sharedPixmaps_ = false;      // the server makes pixmaps on shared memory
    std::uint32_t maxRequestBytes_ = 0;
    xcb_window_t window_ = 0;
    std::uint8_t depth_ = 24;
    xcb_gcontext_t gc_ = 0;      // what put-image requests draw with
    xcb_gcontext_t copyGc_ = 0;  // what clipped copies draw with

    QSize pixels_;
    QImage image_;
    std::uint32_t segment_ = 0;  // the server's name for the shared memory
    void* shared_ = nullptr;
    xcb_pixmap_t pixmap_ = 0;  // the server's view of the shared image, 0 if none
    std::vector<std::uint32_t> rows_;  // a rectangle's rows packed for a put-image request
    std::array<xcb_rectangle_t, DamageRects::kCapacity> clipList_{};
    // The server has yet to finish reading the image. Requests are read in
    // order, so the newest batch's last put, once done, speaks for all.
    bool sending_ = false;
    unsigned int lastPut_ = 0;  // its sequence number
};

}  // namespace corvalen
