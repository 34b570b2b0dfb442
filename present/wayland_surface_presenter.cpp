#include "wayland_surface_presenter.h"

#include "frame_recording.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>

namespace corvalen {

namespace {
// The longest a waiting frame goes without a look at the queue.
constexpr int kLongestPollMs = 100;
// A background whose frame callback is this late is not being shown: the
// compositor sends callbacks only to surfaces it draws, within a refresh.
constexpr std::chrono::milliseconds kUnseenAfter{250};
// What the compositor may show about the background's owner.
constexpr char kLayerNamespace[] = "corvalen-wallpaper";
// Newest layer-shell version whose requests and events we know.
constexpr std::uint32_t kLayerShellVersion = 4;
}  // namespace

std::unique_ptr<WaylandSurfacePresenter> WaylandSurfacePresenter::create(
    const FrameRecording& frame, std::string* why)
{
    auto fail = [why](const char* reason) {
        if (why)
            *why = reason;
        return nullptr;
    };
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return fail("the display is not Wayland");
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = native ? static_cast<wl_display*>(
                                 native->nativeResourceForIntegration("wl_display"))
                           : nullptr;
    if (!display)
        return fail("the toolkit gives no Wayland connection");
    std::unique_ptr<WaylandSurfacePresenter> presenter(
        new WaylandSurfacePresenter(frame, display, Role::Subsurface));
    if (const auto reason = presenter->bindGlobals()) {
        if (why)
            *why = *reason;
        return nullptr;
    }
    return presenter;
}

std::unique_ptr<WaylandSurfacePresenter> WaylandSurfacePresenter::createBackground(
    const FrameRecording& frame, wl_display* display, wl_output* output, int scale,
    std::string* why)
{
    std::unique_ptr<WaylandSurfacePresenter> presenter(
        new WaylandSurfacePresenter(frame, display, Role::Background));
    if (const auto reason = presenter->bindGlobals()) {
        if (why)
            *why = *reason;
        return nullptr;
    }
    presenter->scale_ = std::max(1, scale);
    presenter->ratio_ = presenter->scale_;
    presenter->makeBackground(output);
    return presenter;
}

WaylandSurfacePresenter::WaylandSurfacePresenter(const FrameRecording& frame,
                                                 wl_display* display, Role role)
    : frame_(frame), role_(role), display_(display), queue_(wl_display_create_queue(display))
{
    poll_.setSingleShot(true);
    connect(&poll_, &QTimer::timeout, this, [this] {
        pump();
        if (isWaiting())
            waitForCompositor();
    });
}

WaylandSurfacePresenter::~WaylandSurfacePresenter()
{
    dropSurface();
    buffers_.drop();
    if (shm_)
        wl_shm_destroy(shm_);
    if (layerShell_) {
        if (zwlr_layer_shell_v1_get_version(layerShell_) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
            zwlr_layer_shell_v1_destroy(layerShell_);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layerShell_));
    }
    if (subcompositor_)
        wl_subcompositor_destroy(subcompositor_);
    if (compositor_)
        wl_compositor_destroy(compositor_);
    if (registry_)
        wl_registry_destroy(registry_);
    wl_display_flush(display_);
    // Every proxy on the queue is gone; events still queued for them are dropped.
    wl_event_queue_destroy(queue_);
}

std::optional<std::string> WaylandSurfacePresenter::bindGlobals()
{
    if (!queue_)
        return "no Wayland event queue could be made";
    // The registry, and so every object bound from it, on our own queue.
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    if (!wrapper)
        return "no Wayland event queue could be made";
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue_);
    registry_ = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    static const wl_registry_listener registryListener{&registryGlobal, &registryGlobalRemove};
    wl_registry_add_listener(registry_, &registryListener, this);
    if (wl_display_roundtrip_queue(display_, queue_) < 0)
        return "the Wayland connection failed";
    if (!compositor_)
        return "the compositor offers no wl_compositor of version 4";
    if (role_ == Role::Subsurface && !subcompositor_)
        return "the compositor offers no wl_subcompositor";
    if (role_ == Role::Background && !layerShell_)
        return "the compositor offers no layer shell (zwlr_layer_shell_v1) to put a surface "
               "under the windows";
    if (!shm_)
        return "the compositor offers no wl_shm";
    // The formats come after the bind, which the first round trip only sent.
    if (wl_display_roundtrip_queue(display_, queue_) < 0)
        return "the Wayland connection failed";
    if (!xrgb_)
        return "the compositor's shared memory takes no XRGB8888 pixels";
    return std::nullopt;
}

void WaylandSurfacePresenter::registryGlobal(void* data, wl_registry* registry,
                                                std::uint32_t name, const char* interface,
                                                std::uint32_t version)
{
    auto* self = static_cast<WaylandSurfacePresenter*>(data);
    // Version 4 of the compositor's surfaces takes damage in buffer pixels.
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4 &&
        !self->compositor_) {
        self->compositor_ =
            static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 &&
               !self->subcompositor_) {
        self->subcompositor_ = static_cast<wl_subcompositor*>(
            wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 &&
               self->role_ == Role::Background && !self->layerShell_) {
        self->layerShell_ = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(
            registry, name, &zwlr_layer_shell_v1_interface, std::min(version, kLayerShellVersion)));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !self->shm_) {
        self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        // At once: its formats may be dispatched with the round trip's end.
        static const wl_shm_listener shmListener{&shmFormat};
        wl_shm_add_listener(self->shm_, &shmListener, self);
    }
}

void WaylandSurfacePresenter::registryGlobalRemove(void*, wl_registry*, std::uint32_t) {}

void WaylandSurfacePresenter::shmFormat(void* data, wl_shm*, std::uint32_t format)
{
    if (format == WL_SHM_FORMAT_XRGB8888)
        static_cast<WaylandSurfacePresenter*>(data)->xrgb_ = true;
}

void WaylandSurfacePresenter::frameDone(void* data, wl_callback* callback, std::uint32_t)
{
    auto* self = static_cast<WaylandSurfacePresenter*>(data);
    if (self->callback_ == callback) {
        self->callback_ = nullptr;
        // Shown again: the frames it missed may come.
        self->setUnseen(false);
    }
    wl_callback_destroy(callback);
}

void WaylandSurfacePresenter::layerConfigure(void* data, zwlr_layer_surface_v1* layer,
                                             std::uint32_t serial, std::uint32_t width,
                                             std::uint32_t height)
{
    auto* self = static_cast<WaylandSurfacePresenter*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    // Anchored to every edge, the compositor gives the output's size; a
    // zero would leave it to us, and we have no size of our own to offer.
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
        return;
    self->configuredUnits_ = QSize(static_cast<int>(width), static_cast<int>(height));
}

void WaylandSurfacePresenter::layerClosed(void* data, zwlr_layer_surface_v1*)
{
    static_cast<WaylandSurfacePresenter*>(data)->closed_ = true;
}

void WaylandSurfacePresenter::setParent(wl_surface* parent)
{
    if (parent == parent_)
        return;
    dropSurface();
    parent_ = parent;
    if (parent_) {
        makeSubsurface();
        // The buffers may still be the old surface's: fresh ones.
        makeBuffers();
        pump();
        if (isWaiting())
            waitForCompositor();
    }
    notifyExposure();
}

void WaylandSurfacePresenter::makeBackground(wl_output* output)
{
    surface_ = wl_compositor_create_surface(compositor_);
    layer_ = zwlr_layer_shell_v1_get_layer_surface(layerShell_, surface_, output,
                                                   ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND,
                                                   kLayerNamespace);
    static const zwlr_layer_surface_v1_listener layerListener{&layerConfigure, &layerClosed};
    zwlr_layer_surface_v1_add_listener(layer_, &layerListener, this);
    // The whole output, whatever panels keep for themselves, and never the
    // keyboard or the pointer: clicks reach the desktop under the sky.
    zwlr_layer_surface_v1_set_size(layer_, 0, 0);
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    wl_region* none = wl_compositor_create_region(compositor_);
    wl_surface_set_input_region(surface_, none);
    wl_region_destroy(none);
    wl_surface_set_buffer_scale(surface_, scale_);
    // The first commit carries no buffer: the compositor answers with the size.
    wl_surface_commit(surface_);
    wl_display_flush(display_);
}

void WaylandSurfacePresenter::makeSubsurface()
{
    surface_ = wl_compositor_create_surface(compositor_);
    subsurface_ = wl_subcompositor_get_subsurface(subcompositor_, surface_, parent_);
    // Our commits show at once, not with the toolkit's next one.
    wl_subsurface_set_desync(subsurface_);
    wl_subsurface_set_position(subsurface_, position_.x(), position_.y());
    // Clicks and keys go through to the window under the sky.
    wl_region* none = wl_compositor_create_region(compositor_);
    wl_surface_set_input_region(surface_, none);
    wl_region_destroy(none);
    wl_surface_set_buffer_scale(surface_, scale_);
    wholePending_ = true;
}

void WaylandSurfacePresenter::dropSurface()
{
    if (callback_) {
        wl_callback_destroy(callback_);
        callback_ = nullptr;
    }
    if (subsurface_)
        wl_subsurface_destroy(subsurface_);
    if (layer_)
        zwlr_layer_surface_v1_destroy(layer_);
    layer_ = nullptr;
    if (surface_)
        wl_surface_destroy(surface_);
    subsurface_ = nullptr;
    surface_ = nullptr;
    wl_display_flush(display_);
}

void WaylandSurfacePresenter::makeBuffers()
{
    if (buffers_.make(shm_, pixels_, scale_))
        wholePending_ = true;
}

void WaylandSurfacePresenter::setSize(QSize units, qreal ratio)
{
    // Wayland scales buffers by whole numbers.
    const int scale = std::max(1, static_cast<int>(std::lround(ratio)));
    if (units == units_ && scale == scale_ && buffers_.isMade())
        return;
    resize(units, scale);
    if (surface_) {
        pump();
        if (isWaiting())
            waitForCompositor();
    }
}

void WaylandSurfacePresenter::setOutputScale(int scale)
{
    scale = std::max(1, scale);
    if (scale == scale_)
        return;
    if (configured_)
        resize(units_, scale);
    else
        ratio_ = scale_ = scale;
}

void WaylandSurfacePresenter::resize(QSize units, int scale)
{
    const bool resized = units != units_ || scale != scale_;
    units_ = units;
    ratio_ = scale;
    scale_ = scale;
    pixels_ = units * scale;
    if (surface_)
        wl_surface_set_buffer_scale(surface_, scale_);
    makeBuffers();
    if (resized)
        notifyExposure();  // frames at the new size, also for a still sky
}

void WaylandSurfacePresenter::moveTo(QPoint units)
{
    if (units == position_)
        return;
    position_ = units;
    // Takes effect with the parent's next commit.
    if (subsurface_)
        wl_subsurface_set_position(subsurface_, position_.x(), position_.y());
}

void WaylandSurfacePresenter::showFrame()
{
    ++counts_.ticks;
    frameStart_ = frameEnd_;
    frameEnd_ = FrameRenderer::stateAfter(frame_, frameStart_);
    damage_.setFrame(frame_, pixels_, scale_);
    // Kept for the sub-surface if it is not there yet: its first frame is whole.
    framePending_ = true;
    // Looked at on the ticks, not on a timer restarted at every commit: a
    // background whose last commit the compositor has not called back for
    // this long is not being shown, and needs no frames until it is.
    if (role_ == Role::Background && callback_ && !unseen_ &&
        std::chrono::steady_clock::now() - committedAt_ > kUnseenAfter)
        setUnseen(true);
    if (!surface_ || !buffers_.isMade())
        return;
    pump();
    if (isWaiting())
        waitForCompositor();
}

void WaylandSurfacePresenter::pump()
{
    // Only what has already been read: never blocks.
    wl_display_dispatch_queue_pending(display_, queue_);
    if (closed_ && layer_) {
        dropSurface();
        buffers_.drop();
        framePending_ = wholePending_ = false;
        notifyExposure();
        if (closedListener_)
            closedListener_();
        return;
    }
    if (configuredUnits_) {
        // Applied here rather than in the event, which must not dispatch again.
        const QSize units = *configuredUnits_;
        configuredUnits_.reset();
        const bool first = !configured_;
        configured_ = true;
        if (first || units != units_)
            resize(units, scale_);
        if (first)
            notifyExposure();
    }
    if (isWaiting())
        present();
}

bool WaylandSurfacePresenter::isExposed() const
{
    if (role_ == Role::Subsurface)
        return subsurface_ != nullptr;
    return layer_ && configured_ && buffers_.isMade() && !unseen_;
}

void WaylandSurfacePresenter::setUnseen(bool unseen)
{
    if (unseen == unseen_)
        return;
    unseen_ = unseen;
    notifyExposure();
}

void WaylandSurfacePresenter::waitForCompositor()
{
    // A connection of our own is read on the event loop, which calls pump().
    if (role_ == Role::Background)
        return;
    // Sooner at first: a frame callback comes within a refresh.
    pollInterval_ = pollInterval_ == 0 ? 2 : std::min(pollInterval_ * 2, kLongestPollMs);
    poll_.start(pollInterval_);
}

bool WaylandSurfacePresenter::present()
{
    if (!surface_ || callback_)
        return false;
    WaylandBufferPair::Buffer* buffer = buffers_.freeBuffer();
    if (!buffer)
        return false;
    const bool whole = wholePending_;
    const QRect all = buffer->image.rect();
    clips_ = buffer->stale;
    if (whole)
        clips_.add(all);
    for (const QRect& r : damage_.changed())
        if (const QRect pixels = r.intersected(all); !pixels.isEmpty())
            clips_.add(pixels);
    if (clips_.isEmpty()) {
        // The compositor already shows this frame.
        framePending_ = false;
        ++counts_.presented;
        pollInterval_ = 0;
        return true;
    }
    if (frame_.calls().empty()) {
        for (const QRect& r : clips_.rects())
            for (int y = r.top(); y <= r.bottom(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(buffer->image.scanLine(y));
                std::fill(row + r.left(), row + r.right() + 1, qRgb(0, 0, 0));  // before the first tick
            }
    } else {
        renderer_.render(frame_, buffer->image, clips_.rects(), frameStart_);
    }
    // The other buffer misses what this one gained.
    for (WaylandBufferPair::Buffer& other : buffers_.buffers()) {
        if (&other == buffer)
            continue;
        if (whole)
            other.stale.add(all);
        for (const QRect& r : damage_.changed())
            if (const QRect pixels = r.intersected(all); !pixels.isEmpty())
                other.stale.add(pixels);
    }
    buffer->stale.clear();

    wl_surface_attach(surface_, buffer->buffer, 0, 0);
    if (whole) {
        wl_surface_damage_buffer(surface_, 0, 0, INT32_MAX, INT32_MAX);
        wl_region* opaque = wl_compositor_create_region(compositor_);
        wl_region_add(opaque, 0, 0, units_.width(), units_.height());
        wl_surface_set_opaque_region(surface_, opaque);
        wl_region_destroy(opaque);
    } else {
        // Only the pixels that change from the frame shown before.
        for (const QRect& r : damage_.changed())
            wl_surface_damage_buffer(surface_, r.x(), r.y(), r.width(), r.height());
    }
    static const wl_callback_listener frameListener{&frameDone};
    callback_ = wl_surface_frame(surface_);
    wl_callback_add_listener(callback_, &frameListener, this);
    wl_surface_commit(surface_);
    buffer->busy = true;
    if (role_ == Role::Background)
        committedAt_ = std::chrono::steady_clock::now();
    wl_display_flush(display_);

    damage_.shown(pixels_, scale_);
    if (framePending_) {
        ++counts_.rendered;
        ++counts_.presented;
    }
    framePending_ = false;
    wholePending_ = false;
    pollInterval_ = 0;
    return true;
}

void WaylandSurfacePresenter::notifyExposure()
{
    if (exposureListener_)
        exposureListener_();
}

}  // namespace corvalen
