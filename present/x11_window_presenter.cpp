#include "x11_window_presenter.h"

#include "frame_recording.h"

#include <xcb/shm.h>

#include <QGuiApplication>
#include <QSysInfo>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace corvalen {

namespace {

xcb_connection_t* toolkitConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Why a screen's windows cannot show the renderer's 32-bit xRGB pixels as
// they are, or nothing.
std::optional<std::string> unusableScreen(xcb_connection_t* connection, const xcb_screen_t& screen)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const auto hostOrder = QSysInfo::ByteOrder == QSysInfo::LittleEndian
                               ? XCB_IMAGE_ORDER_LSB_FIRST
                               : XCB_IMAGE_ORDER_MSB_FIRST;
    if (setup->image_byte_order != hostOrder)
        return "the X server's pixels are in the other byte order";
    bool thirtyTwoBits = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == screen.root_depth)
            thirtyTwoBits = f.data->bits_per_pixel == 32;
    for (auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem;
         xcb_depth_next(&depth)) {
        if (depth.data->depth != screen.root_depth)
            continue;
        for (auto v = xcb_depth_visuals_iterator(depth.data); v.rem; xcb_visualtype_next(&v)) {
            const xcb_visualtype_t& visual = *v.data;
            if (visual.visual_id != screen.root_visual)
                continue;
            if ((screen.root_depth == 24 || screen.root_depth == 32) && thirtyTwoBits &&
                visual._class == XCB_VISUAL_CLASS_TRUE_COLOR && visual.red_mask == 0xff0000 &&
                visual.green_mask == 0x00ff00 && visual.blue_mask == 0x0000ff)
                return std::nullopt;
            return "the screen's visual (depth " + std::to_string(screen.root_depth) +
                   ") is not 24- or 32-bit TrueColor xRGB";
        }
    }
    return "the screen's visual is not listed";
}

const xcb_screen_t* screenWithRoot(xcb_connection_t* connection, xcb_window_t root)
{
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it))
        if (root == 0 || it.data->root == root)
            return it.data;
    return nullptr;
}

}  // namespace

bool toolkitDrawingAsked()
{
    return qEnvironmentVariable("CORVALEN_DRAW") == QLatin1String("toolkit");
}

std::optional<std::string> x11PresenterUnusable()
{
    xcb_connection_t* connection = toolkitConnection();
    if (!connection)
        return "the display is not X11";
    const xcb_screen_t* screen = screenWithRoot(connection, 0);
    if (!screen)
        return "the X server has no screen";
    return unusableScreen(connection, *screen);
}

std::unique_ptr<X11WindowPresenter> X11WindowPresenter::create(const FrameRecording& frame,
                                                               xcb_window_t parent, Options options)
{
    xcb_connection_t* toolkit = toolkitConnection();
    if (!toolkit || parent == 0)
        return nullptr;
    // The toolkit's display (DISPLAY), on a connection of our own.
    xcb_connection_t* own = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(own)) {
        xcb_disconnect(own);
        return nullptr;
    }
    std::unique_ptr<X11WindowPresenter> presenter(new X11WindowPresenter(frame, own, options));
    if (!presenter->makeWindow(toolkit, parent))
        return nullptr;
    return presenter;
}

X11WindowPresenter::X11WindowPresenter(const FrameRecording& frame, xcb_connection_t* connection,
                                       Options options)
    : frame_(frame), connection_(connection), options_(options)
{
    // Both asked once here; the answers are kept by the connection.
    maxRequestBytes_ = xcb_get_maximum_request_length(connection_) * 4;
    if (options_.maxRequestBytes != 0)
        maxRequestBytes_ = std::min(maxRequestBytes_, options_.maxRequestBytes);
    if (options_.sharedMemory) {
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection_, &xcb_shm_id);
        if (shm && shm->present) {
            shmCompletion_ = static_cast<std::uint8_t>(shm->first_event + XCB_SHM_COMPLETION);
            if (options_.clippedCopy) {
                xcb_shm_query_version_reply_t* version = xcb_shm_query_version_reply(
                    connection_, xcb_shm_query_version(connection_), nullptr);
                sharedPixmaps_ = version && version->shared_pixmaps &&
                                 version->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
                std::free(version);
            }
        }
    }
}

bool X11WindowPresenter::makeWindow(xcb_connection_t* toolkit, xcb_window_t parent)
{
    // Asked on the toolkit's connection: its answer comes after the server
    // has made the toolkit's windows, so the parent exists for ours.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(toolkit, xcb_get_geometry(toolkit, parent), nullptr);
    if (!geometry)
        return false;
    const xcb_screen_t* screen = screenWithRoot(connection_, geometry->root);
    std::free(geometry);
    if (!screen || unusableScreen(connection_, *screen))
        return false;
    depth_ = screen->root_depth;

    // The screen's own visual and colour map, so the parent may have any.
    // No background: the window keeps what it shows until the image
    // replaces it, rather than flashing a colour on resizes. Override-
    // redirect: a parent's owner that takes over its children's maps and
    // resizes (a window manager on the root, xev on its own window, the
    // toolkit on a click-through window) and answers none would leave the
    // sky unmapped at its first size.
    const xcb_window_t window = xcb_generate_id(connection_);
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE,
                                    0,
                                    XCB_GRAVITY_NORTH_WEST,
                                    1,
                                    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                        XCB_EVENT_MASK_VISIBILITY_CHANGE,
                                    screen->default_colormap};
    const xcb_void_cookie_t made = xcb_create_window_checked(
        connection_, depth_, window, parent, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        screen->root_visual,
        XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY | XCB_CW_OVERRIDE_REDIRECT |
            XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
        values);
    if (xcb_generic_error_t* error = xcb_request_check(connection_, made)) {
        std::free(error);
        return false;
    }
    window_ = window;
    gc_ = xcb_generate_id(connection_);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    copyGc_ = xcb_generate_id(connection_);
    xcb_create_gc(connection_, copyGc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    xcb_map_window(connection_, window_);
    watchAncestors();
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
    flush();
    return true;
}

X11WindowPresenter::~X11WindowPresenter()
{
    delete readable_;
    dropImage();
    if (!gone_) {
        xcb_free_gc(connection_, gc_);
        xcb_free_gc(connection_, copyGc_);
        xcb_destroy_window(connection_, window_);
    }
    xcb_flush(connection_);
    xcb_disconnect(connection_);
}

void X11WindowPresenter::watchAncestors()
{
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    for (int k = 0; k < ancestorCount_; ++k)
        xcb_change_window_attributes(connection_, ancestors_[static_cast<std::size_t>(k)],
                                     XCB_CW_EVENT_MASK, &none);
    ancestorCount_ = 0;
    unmappedAncestors_ = 0;
    const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (xcb_window_t at = window_; ancestorCount_ < kMaxAncestors;) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, at), nullptr);
        if (!tree)
            return;  // gone meanwhile: its DestroyNotify follows
        const xcb_window_t parent = tree->parent, root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_NONE)
            return;
        // Selected before the state is asked, so no change falls between.
        xcb_change_window_attributes(connection_, parent, XCB_CW_EVENT_MASK, &structure);
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, parent), nullptr);
        if (!attributes)
            return;
        if (attributes->map_state == XCB_MAP_STATE_UNMAPPED)
            unmappedAncestors_ |= 1u << ancestorCount_;
        std::free(attributes);
        ancestors_[static_cast<std::size_t>(ancestorCount_++)] = parent;
        at = parent;
    }
}

void X11WindowPresenter::waitForServer()
{
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    handleEvents(false);
}

void X11WindowPresenter::flush()
{
    xcb_flush(connection_);
    // Waiting for an answer, or for room to write, may have read events
    // that the socket will not announce again.
    handleEvents(false);
}

void X11WindowPresenter::listen(bool on)
{
    if (on == listening_ || lost_ || !readable_)
        return;
    readable_->setEnabled(on);
    listening_ = on;
    if (!on && !idle_.isActive())
        idle_.start();
}

void X11WindowPresenter::handleEvents(bool read)
{
    // An event's handling sends requests and flushes; the loop below takes
    // whatever that read.
    if (handling_)
        return;
    handling_ = true;
    while (xcb_generic_event_t* event =
               read ? xcb_poll_for_event(connection_) : xcb_poll_for_queued_event(connection_)) {
        handle(*event);
        std::free(event);
    }
    handling_ = false;
    if (xcb_connection_has_error(connection_) && !lost_) {
        // The server went away: nothing more to read, or to show.
        listen(false);
        lost_ = true;
        idle_.stop();
        if (!gone_) {
            gone_ = true;
            framePending_ = false;
            wholePending_ = false;
            notifyExposure();
        }
    }
}

void X11WindowPresenter::setSize(QSize units, qreal ratio)
{
    if (units == units_ && ratio == ratio_ && !image_.isNull())
        return;
    const bool resized = units != units_;
    units_ = units;
    ratio_ = ratio;
    const QSize pixels = (QSizeF(units) * ratio).toSize();
    if (gone_)
        return;
    if (pixels != pixels_) {
        pixels_ = pixels;
        // An X window has at least one pixel each way.
        const std::uint32_t size[] = {static_cast<std::uint32_t>(std::max(1, pixels.width())),
                                      static_cast<std::uint32_t>(std::max(1, pixels.height()))};
        xcb_configure_window(connection_, window_,
                             XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        makeImage();
    } else if (!image_.isNull()) {
        image_.setDevicePixelRatio(ratio_);
    }
    wholePending_ = true;
    if (!sending_)
        drawWaiting();
    flush();
    if (resized)
        notifyExposure();  // frames at the new size, also for a still sky
}

void X11WindowPresenter::moveTo(QPoint pixels)
{
    if (gone_ || pixels == position_)
        return;
    position_ = pixels;
    const std::uint32_t at[] = {static_cast<std::uint32_t>(pixels.x()),
                                static_cast<std::uint32_t>(pixels.y())};
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
    flush();
}

void X11WindowPresenter::setMapped(bool mapped)
{
    if (gone_)
        return;
    if (mapped)
        xcb_map_window(connection_, window_);
    else
        xcb_unmap_window(connection_, window_);
    flush();
}

void X11WindowPresenter::lower()
{
    if (gone_)
        return;
    const std::uint32_t below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    flush();
}

void X11WindowPresenter::dropImage()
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

void X11WindowPresenter::makeImage()
{
    dropImage();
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
    // A rectangle more costs a request each, or an entry in one clip list.
    damage_.setRectCost(pixmap_ != 0 ? kClippedRectCost : kRectCost);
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
    image_.setDevicePixelRatio(ratio_);
}

void X11WindowPresenter::drawWhole()
{
    wholePending_ = false;
    if (image_.isNull())
        return;
    if (frame_.calls().empty())
        image_.fill(qRgb(0, 0, 0));  // before the first tick
    else
        renderer_.render(frame_, image_, image_.rect(), frameStart_);
    send(image_.rect(), true);
    damage_.shown(pixels_, ratio_);
    if (framePending_) {
        framePending_ = false;
        ++counts_.rendered;
        ++counts_.presented;
    }
}

void X11WindowPresenter::showFrame()
{
    ++counts_.ticks;
    frameStart_ = frameEnd_;
    frameEnd_ = FrameRenderer::stateAfter(frame_, frameStart_);
    damage_.setFrame(frame_, pixels_, ratio_);
    if (gone_ || image_.isNull())
        return;
    framePending_ = true;
    lastFrame_ = std::chrono::steady_clock::now();
    // The last frame's "done" has most likely come by now: read it.
    if (sending_)
        handleEvents(true);
    if (!framePending_) {
        listen(false);  // drawn as that "done" was handled
        return;
    }
    if (sending_) {
        // The server still reads the image: the newest frame waits for it,
        // and the server's "done" wakes the program to draw it.
        listen(true);
        return;
    }
    listen(false);
    drawChanged();
    flush();
}

void X11WindowPresenter::drawChanged()
{
    framePending_ = false;
    std::size_t count = 0;
    for (const QRect& r : damage_.changed()) {
        const QRect pixels = r.intersected(image_.rect());
        if (!pixels.isEmpty())
            clips_[count++] = pixels;
    }
    if (count == 0) {
        // The window already shows this frame.
        ++counts_.presented;
        return;
    }
    const std::span<const QRect> clips(clips_.data(), count);
    renderer_.render(frame_, image_, clips, frameStart_, true);
    if (pixmap_ != 0 && count > 1) {
        sendClipped(clips);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            send(clips[i], i + 1 == count);
    }
    damage_.shown(pixels_, ratio_);
    ++counts_.rendered;
    ++counts_.presented;
}

void X11WindowPresenter::send(const QRect& pixels, bool last)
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

void X11WindowPresenter::sendClipped(std::span<const QRect> pixels)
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

void X11WindowPresenter::drawWaiting()
{
    sending_ = false;
    if (wholePending_)
        drawWhole();
    else if (framePending_)
        drawChanged();
}

void X11WindowPresenter::sendUnshared(const QRect& pixels)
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

bool X11WindowPresenter::isExposed() const
{
    return !gone_ && mapped_ && visible_ && unmappedAncestors_ == 0;
}

void X11WindowPresenter::notifyExposure()
{
    if (exposureListener_)
        exposureListener_();
}

void X11WindowPresenter::windowGone()
{
    gone_ = true;
    framePending_ = false;
    wholePending_ = false;
    // The window took the graphics context's drawable with it, not the
    // context nor the shared memory, which are the connection's.
    xcb_free_gc(connection_, gc_);
    xcb_free_gc(connection_, copyGc_);
    dropImage();
    flush();
    notifyExposure();
}

void X11WindowPresenter::handle(const xcb_generic_event_t& event)
{
    // Errors (type 0) are for requests on a window destroyed under us, which
    // DestroyNotify reports; nothing else on this connection can fail.
    if (gone_)
        return;
    const void* message = &event;
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == 0) {
        // A refused put is never read: what waited for it goes ahead.
        if (sending_ && event.full_sequence == lastPut_) {
            drawWaiting();
            flush();
        }
        return;
    }
    switch (type) {
    case XCB_EXPOSE: {
        const auto* expose = static_cast<const xcb_expose_event_t*>(message);
        if (expose->window != window_)
            return;
        // The image holds the last frame whole: send the area again.
        const QRect area =
            QRect(expose->x, expose->y, expose->width, expose->height).intersected(image_.rect());
        if (!area.isEmpty()) {
            send(area, true);
            flush();
        }
        return;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY: {
        // Both events start with the same fields.
        const auto* map = static_cast<const xcb_map_notify_event_t*>(message);
        if (map->event != map->window)
            return;
        if (map->window == window_) {
            mapped_ = type == XCB_MAP_NOTIFY;
            notifyExposure();
            return;
        }
        for (int k = 0; k < ancestorCount_; ++k) {
            if (ancestors_[static_cast<std::size_t>(k)] != map->window)
                continue;
            const std::uint32_t bit = 1u << k;
            unmappedAncestors_ = type == XCB_MAP_NOTIFY ? (unmappedAncestors_ & ~bit)
                                                        : (unmappedAncestors_ | bit);
            notifyExposure();
            return;
        }
        return;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto* moved = static_cast<const xcb_reparent_notify_event_t*>(message);
        // An ancestor moved (a window manager framing a top-level): the
        // windows above are others now.
        if (moved->event == moved->window && moved->window != window_) {
            watchAncestors();
            notifyExposure();
        }
        return;
    }
    case XCB_VISIBILITY_NOTIFY: {
        const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
        if (visibility->window != window_)
            return;
        visible_ = visibility->state != XCB_VISIBILITY_FULLY_OBSCURED;
        notifyExposure();
        return;
    }
    case XCB_DESTROY_NOTIFY:
        if (static_cast<const xcb_destroy_notify_event_t*>(message)->window == window_)
            windowGone();
        return;
    default: break;  // our own resizes (ConfigureNotify), which setSize() has followed
    }
    if (shmCompletion_ == 0 || type != shmCompletion_)
        return;
    const auto* done = static_cast<const xcb_shm_completion_event_t*>(message);
    if (done->drawable != window_)
        return;
    // A completion for an earlier image or batch is no news about this one.
    if (sending_ && done->shmseg == segment_ && event.full_sequence == lastPut_) {
        drawWaiting();
        flush();
    }
}

}  // namespace corvalen
