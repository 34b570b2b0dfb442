#include "x11_image_sender.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace corvalen {

X11ImageSender::X11ImageSender(xcb_connection_t* connection, Settings settings)
    : connection_(connection)
{
    maxRequestBytes_ = xcb_get_maximum_request_length(connection_) * 4;
    if (settings.maxRequestBytes != 0)
        maxRequestBytes_ = std::min(maxRequestBytes_, settings.maxRequestBytes);
    if (settings.sharedMemory) {
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection_, &xcb_shm_id);
        if (shm && shm->present) {
            shmCompletion_ = static_cast<std::uint8_t>(shm->first_event + XCB_SHM_COMPLETION);
            if (settings.clippedCopy) {
                xcb_shm_query_version_reply_t* version = xcb_shm_query_version_reply(
                    connection_, xcb_shm_query_version(connection_), nullptr);
                sharedPixmaps_ = version && version->shared_pixmaps &&
                                 version->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
                std::free(version);
            }
        }
    }
}

void X11ImageSender::makeContexts(xcb_window_t window, std::uint8_t depth)
{
    window_ = window;
    depth_ = depth;
    gc_ = xcb_generate_id(connection_);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    copyGc_ = xcb_generate_id(connection_);
    xcb_create_gc(connection_, copyGc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
}

void X11ImageSender::freeContexts()
{
    xcb_free_gc(connection_, gc_);
    xcb_free_gc(connection_, copyGc_);
}

void X11ImageSender::drop()
{
    image_ = QImage();
    if (pixmap_ != 0) {
        xcb_free_pixmap(connection_, pixmap_);
        pixmap_ = 0;
    }
    if (segment_ != 0) {
        // After every request that reads it, in order; the server keeps its
        // own mapping until then.
        xcb_shm_detach(connection_, segment_);
        shmdt(shared_);
        segment_ = 0;
        shared_ = nullptr;
    }
    // Nothing more to wait for: the next image is a fresh one.
    sending_ = false;
}

void X11ImageSender::make(QSize pixels, qreal ratio)
{
    drop();
    pixels_ = pixels;
    if (pixels_.isEmpty())
        return;
    const auto width = static_cast<std::size_t>(pixels_.width());
    const auto height = static_cast<std::size_t>(pixels_.height());
    const std::size_t bytes = width * height * 4;
    if (shmCompletion_ != 0) {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        void* address = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (address != reinterpret_cast<void*>(-1)) {
            const std::uint32_t segment = xcb_generate_id(connection_);
            // Read-only for the server, unless a pixmap is to be made on it:
            // the server makes pixmaps only on memory it may write (it never
            // does, as nothing draws into that pixmap).
            const std::uint8_t readOnly = sharedPixmaps_ ? 0 : 1;
            xcb_generic_error_t* error = xcb_request_check(
                connection_, xcb_shm_attach_checked(connection_, segment,
                                                    static_cast<std::uint32_t>(id), readOnly));
            if (!error) {
                segment_ = segment;
                shared_ = address;
            } else {
                std::free(error);
                shmdt(address);
                // A server on another machine cannot see our memory; stop trying.
                shmCompletion_ = 0;
            }
        }
        if (id >= 0)
            shmctl(id, IPC_RMID, nullptr);  // gone once both sides detach
    }
    if (segment_ != 0 && sharedPixmaps_) {
        const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
        xcb_generic_error_t* error = xcb_request_check(
            connection_, xcb_shm_create_pixmap_checked(
                             connection_, pixmap, window_, static_cast<std::uint16_t>(pixels_.width()),
                             static_cast<std::uint16_t>(pixels_.height()), depth_, segment_, 0));
        if (!error)
            pixmap_ = pixmap;
        else
            sharedPixmaps_ = false;  // put-image requests will do
        std::free(error);
    }
    if (segment_ != 0) {
        image_ = QImage(static_cast<uchar*>(shared_), pixels_.width(), pixels_.height(),
                        pixels_.width() * 4, QImage::Format_RGB32);
    } else {
        image_ = QImage(pixels_, QImage::Format_RGB32);
        const std::size_t budget = (maxRequestBytes_ - kPutImageHeader) / 4;
        rows_.assign(std::min(budget, width * height), 0);
    }
    if (image_.isNull()) {
        // No memory for the window's pixels (a huge screen, a limit on the
        // address space): no frame could ever be shown. Said in one line,
        // and the end, as the toolkit ends when its connection breaks.
        std::fprintf(stderr, "corvalen: no memory for a sky of %d x %d pixels\n", pixels_.width(),
                     pixels_.height());
        std::fflush(stderr);
        std::_Exit(1);
    }
    image_.setDevicePixelRatio(ratio);
}

void X11ImageSender::send(std::span<const QRect> pixels)
{
    if (pixmap_ != 0 && pixels.size() > 1) {
        sendClipped(pixels);
        return;
    }
    for (std::size_t i = 0; i < pixels.size(); ++i)
        send(pixels[i], i + 1 == pixels.size());
}

void X11ImageSender::send(const QRect& pixels, bool last)
{
    if (segment_ == 0) {
        sendUnshared(pixels);
        return;
    }
    const xcb_void_cookie_t put = xcb_shm_put_image(
        connection_, window_, gc_, static_cast<std::uint16_t>(image_.width()),
        static_cast<std::uint16_t>(image_.height()), static_cast<std::uint16_t>(pixels.x()),
        static_cast<std::uint16_t>(pixels.y()), static_cast<std::uint16_t>(pixels.width()),
        static_cast<std::uint16_t>(pixels.height()), static_cast<std::int16_t>(pixels.x()),
        static_cast<std::int16_t>(pixels.y()), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, last ? 1 : 0,
        segment_, 0);
    // The server answers the last of a batch once it has read them all, or
    // refuses it.
    if (last) {
        lastPut_ = put.sequence;
        sending_ = true;
    }
}

void X11ImageSender::sendClipped(std::span<const QRect> pixels)
{
    int left = pixels[0].left(), top = pixels[0].top();
    int right = pixels[0].right(), bottom = pixels[0].bottom();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const QRect& r = pixels[i];
        clipList_[i] = {static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                        static_cast<std::uint16_t>(r.width()),
                        static_cast<std::uint16_t>(r.height())};
        left = std::min(left, r.left());
        top = std::min(top, r.top());
        right = std::max(right, r.right());
        bottom = std::max(bottom, r.bottom());
    }
    const QRect bounds(QPoint(left, top), QPoint(right, bottom));
    xcb_set_clip_rectangles(connection_, XCB_CLIP_ORDERING_UNSORTED, copyGc_, 0, 0,
                            static_cast<std::uint32_t>(pixels.size()), clipList_.data());
    xcb_copy_area(connection_, pixmap_, window_, copyGc_, static_cast<std::int16_t>(bounds.x()),
                  static_cast<std::int16_t>(bounds.y()), static_cast<std::int16_t>(bounds.x()),
                  static_cast<std::int16_t>(bounds.y()), static_cast<std::uint16_t>(bounds.width()),
                  static_cast<std::uint16_t>(bounds.height()));
    // A copy says nothing when it is done: one pixel of it put again, which
    // does, is read after it.
    send(QRect(pixels.back().topLeft(), QSize(1, 1)), true);
}

void X11ImageSender::sendUnshared(const QRect& pixels)
{
    // Each request carries whole rows of the rectangle, as many as fit.
    const std::uint32_t budget = (maxRequestBytes_ - kPutImageHeader) / 4;
    const int columns = std::min(pixels.width(), static_cast<int>(budget));
    const int rows = std::max(1, static_cast<int>(budget / static_cast<std::uint32_t>(columns)));
    for (int y = pixels.top(); y <= pixels.bottom(); y += rows) {
        const int height = std::min(rows, pixels.bottom() + 1 - y);
        for (int x = pixels.left(); x <= pixels.right(); x += columns) {
            const int width = std::min(columns, pixels.right() + 1 - x);
            const std::uint8_t* data = image_.constScanLine(y);
            if (width != image_.width()) {
                // Not whole image rows: packed first.
                auto* packed = rows_.data();
                for (int row = 0; row < height; ++row) {
                    const auto* from =
                        reinterpret_cast<const std::uint32_t*>(image_.constScanLine(y + row)) + x;
                    packed = std::copy(from, from + width, packed);
                }
                data = reinterpret_cast<const std::uint8_t*>(rows_.data());
            }
            xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_,
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                          static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0, depth_,
                          static_cast<std::uint32_t>(width * height * 4), data);
        }
    }
}

bool X11ImageSender::isAnswer(const xcb_generic_event_t& event) const
{
    if (!sending_ || event.full_sequence != lastPut_)
        return false;
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == 0)
        return true;  // a refused put is never read
    if (shmCompletion_ == 0 || type != shmCompletion_)
        return false;
    // A completion for an earlier image or batch is no news about this one.
    const auto* done = reinterpret_cast<const xcb_shm_completion_event_t*>(&event);
    return done->drawable == window_ && done->shmseg == segment_;
}

}  // namespace corvalen
