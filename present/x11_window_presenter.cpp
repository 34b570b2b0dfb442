#include "x11_window_presenter.h"

#include "frame_recording.h"

#include <cstdlib>

namespace corvalen {

std::unique_ptr<X11WindowPresenter> X11WindowPresenter::create(const FrameRecording& frame,
                                                               xcb_window_t parent, Options options)
{
    xcb_connection_t* toolkit = toolkitConnection();
    if (!toolkit || parent == 0)
        return nullptr;
    std::unique_ptr<X11Connection> own = X11Connection::open();
    if (!own)
        return nullptr;
    std::unique_ptr<X11WindowPresenter> presenter(
        new X11WindowPresenter(frame, std::move(own), options));
    if (!presenter->makeWindow(toolkit, parent))
        return nullptr;
    return presenter;
}

X11WindowPresenter::X11WindowPresenter(const FrameRecording& frame,
                                       std::unique_ptr<X11Connection> connection, Options options)
    : frame_(frame),
      connection_(std::move(connection)),
      image_(connection_->get(), options),
      window_(connection_->get()),
      ancestors_(connection_->get())
{
    connection_->setHandlers([this](const xcb_generic_event_t& event) { handle(event); },
                             [this] { connectionLost(); });
}

bool X11WindowPresenter::makeWindow(xcb_connection_t* toolkit, xcb_window_t parent)
{
    // Asked on the toolkit's connection: its answer comes after the server
    // has made the toolkit's windows, so the parent exists for ours.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(toolkit, xcb_get_geometry(toolkit, parent), nullptr);
    if (!geometry)
        return false;
    const xcb_screen_t* screen = screenWithRoot(connection_->get(), geometry->root);
    std::free(geometry);
    if (!screen || unusableScreen(connection_->get(), *screen))
        return false;
    if (!window_.create(parent, *screen))
        return false;
    image_.makeContexts(window_.id(), window_.depth());
    window_.setMapped(true);
    ancestors_.watch(window_.id());
    connection_->startReading();
    flush();
    return true;
}

X11WindowPresenter::~X11WindowPresenter()
{
    connection_->stopReading();
    image_.drop();
    if (!gone_) {
        image_.freeContexts();
        window_.destroy();
    }
    // The connection, closed last, sends these.
}

void X11WindowPresenter::waitForServer()
{
    connection_->waitForServer();
}

void X11WindowPresenter::connectionLost()
{
    // Nothing more to show.
    if (gone_)
        return;
    gone_ = true;
    framePending_ = false;
    wholePending_ = false;
    notifyExposure();
}

void X11WindowPresenter::setSize(QSize units, qreal ratio)
{
    if (units == units_ && ratio == ratio_ && !image_.image().isNull())
        return;
    const bool resized = units != units_;
    units_ = units;
    ratio_ = ratio;
    const QSize pixels = (QSizeF(units) * ratio).toSize();
    if (gone_)
        return;
    if (pixels != pixels_) {
        pixels_ = pixels;
        window_.resize(pixels);
        image_.make(pixels_, ratio_);
        // A rectangle more costs a request each, or an entry in one clip list.
        if (!pixels_.isEmpty())
            damage_.setRectCost(image_.rectCost());
    } else if (!image_.image().isNull()) {
        image_.image().setDevicePixelRatio(ratio_);
    }
    wholePending_ = true;
    if (!image_.isSending())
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
    window_.moveTo(pixels);
    flush();
}

void X11WindowPresenter::setMapped(bool mapped)
{
    if (gone_)
        return;
    window_.setMapped(mapped);
    flush();
}

void X11WindowPresenter::lower()
{
    if (gone_)
        return;
    window_.lower();
    flush();
}

void X11WindowPresenter::drawWhole()
{
    wholePending_ = false;
    QImage& image = image_.image();
    if (image.isNull())
        return;
    if (frame_.calls().empty())
        image.fill(qRgb(0, 0, 0));  // before the first tick
    else
        renderer_.render(frame_, image, image.rect(), frameStart_);
    image_.send(image.rect(), true);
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
    if (gone_ || image_.image().isNull())
        return;
    framePending_ = true;
    connection_->noteFrame();
    // The last frame's "done" has most likely come by now: read it.
    if (image_.isSending())
        connection_->handleEvents(true);
    if (!framePending_) {
        connection_->listen(false);  // drawn as that "done" was handled
        return;
    }
    if (image_.isSending()) {
        // The server still reads the image: the newest frame waits for it,
        // and the server's "done" wakes the program to draw it.
        connection_->listen(true);
        return;
    }
    connection_->listen(false);
    drawChanged();
    flush();
}

void X11WindowPresenter::drawChanged()
{
    framePending_ = false;
    QImage& image = image_.image();
    std::size_t count = 0;
    for (const QRect& r : damage_.changed()) {
        const QRect pixels = r.intersected(image.rect());
        if (!pixels.isEmpty())
            clips_[count++] = pixels;
    }
    if (count == 0) {
        // The window already shows this frame.
        ++counts_.presented;
        return;
    }
    const std::span<const QRect> clips(clips_.data(), count);
    renderer_.render(frame_, image, clips, frameStart_, true);
    image_.send(clips);
    damage_.shown(pixels_, ratio_);
    ++counts_.rendered;
    ++counts_.presented;
}

void X11WindowPresenter::drawWaiting()
{
    image_.serverDone();
    if (wholePending_)
        drawWhole();
    else if (framePending_)
        drawChanged();
}

bool X11WindowPresenter::isExposed() const
{
    return !gone_ && mapped_ && visible_ && ancestors_.allMapped();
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
    image_.freeContexts();
    image_.drop();
    flush();
    notifyExposure();
}

void X11WindowPresenter::handle(const xcb_generic_event_t& event)
{
    // Errors (type 0) are for requests on a window destroyed under us, which
    // DestroyNotify reports, or a put refused; nothing else on this
    // connection can fail.
    if (gone_)
        return;
    const void* message = &event;
    const std::uint8_t type = event.response_type & 0x7f;
    switch (type) {
    case 0: break;  // below
    case XCB_EXPOSE: {
        const auto* expose = static_cast<const xcb_expose_event_t*>(message);
        if (expose->window != window_.id())
            return;
        // The image holds the last frame whole: send the area again.
        const QRect area = QRect(expose->x, expose->y, expose->width, expose->height)
                               .intersected(image_.image().rect());
        if (!area.isEmpty()) {
            image_.send(area, true);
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
        const bool mapped = type == XCB_MAP_NOTIFY;
        if (map->window == window_.id())
            mapped_ = mapped;
        else if (!ancestors_.noteMapping(map->window, mapped))
            return;
        notifyExposure();
        return;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto* moved = static_cast<const xcb_reparent_notify_event_t*>(message);
        // An ancestor moved (a window manager framing a top-level): the
        // windows above are others now.
        if (moved->event == moved->window && moved->window != window_.id()) {
            ancestors_.watch(window_.id());
            notifyExposure();
        }
        return;
    }
    case XCB_VISIBILITY_NOTIFY: {
        const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
        if (visibility->window != window_.id())
            return;
        visible_ = visibility->state != XCB_VISIBILITY_FULLY_OBSCURED;
        notifyExposure();
        return;
    }
    case XCB_DESTROY_NOTIFY:
        if (static_cast<const xcb_destroy_notify_event_t*>(message)->window == window_.id())
            windowGone();
        return;
    default: break;  // our own resizes (ConfigureNotify), which setSize() has followed
    }
    // A refused put is never read: what waited for it goes ahead, as when
    // the server is done reading.
    if (image_.isAnswer(event)) {
        drawWaiting();
        flush();
    }
}

}  // namespace corvalen
