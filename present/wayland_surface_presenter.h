#pragma once

#include "frame_damage.h"
#include "frame_renderer.h"
#include "presenter.h"
#include "wayland_buffer_pair.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QTimer>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct wl_buffer;
struct wl_callback;
struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_output;
struct wl_registry;
struct wl_shm;
struct wl_shm_pool;
struct wl_subcompositor;
struct wl_subsurface;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

namespace corvalen {

class FrameRecording;

// The sky on a Wayland surface of its own, filled from two buffers in
// shared memory the program keeps. The surface has one of two roles: a
// sub-surface over a toolkit window (the window's sky), or the background
// layer of one output (the wallpaper, through the layer-shell protocol).
//
// A frame draws only the rectangles it changes into a buffer the compositor
// has released, plus what that buffer missed of the frame before (each
// buffer keeps the rectangles drawn since it was last shown), and tells the
// compositor only the changed ones. At most one frame is committed per
// frame the compositor shows (its frame callback); a frame that comes
// meanwhile waits, replaced by any newer one.
//
// Its objects live on an event queue of their own. On the toolkit's
// connection the toolkit's thread reads, and the presenter dispatches what
// reached its queue at every frame and, while a frame waits, on a short
// timer that backs off (the descriptor is the toolkit's to poll, and a
// frame must not wait for the next tick forever: a clear sky has no next
// tick). On a connection of the program's own, its reader calls pump()
// after every read instead.
class WaylandSurfacePresenter final : public QObject, public Presenter {
    Q_OBJECT
public:
    // A window's sky, on the toolkit's connection. Null, with why, where the
    // compositor lacks what it needs (wl_subcompositor, wl_shm with
    // XRGB8888, wl_compositor 4) or the toolkit does not run on Wayland.
    static std::unique_ptr<WaylandSurfacePresenter> create(const FrameRecording& frame,
                                                           std::string* why);
    // The background of `output` at its integer `scale`, on a connection
    // the caller reads. Null, with why, where the compositor lacks what it
    // needs (zwlr_layer_shell_v1 besides wl_shm and wl_compositor 4).
    static std::unique_ptr<WaylandSurfacePresenter> createBackground(const FrameRecording& frame,
                                                                     wl_display* display,
                                                                     wl_output* output, int scale,
                                                                     std::string* why);
    ~WaylandSurfacePresenter() override;
    WaylandSurfacePresenter(const WaylandSurfacePresenter&) = delete;
    WaylandSurfacePresenter& operator=(const WaylandSurfacePresenter&) = delete;

    // The window's sky: hangs it under this toolkit surface (a window's,
    // which the toolkit makes anew each time the window is shown), or takes
    // it off (null). Then the whole frame is drawn again.
    void setParent(wl_surface* parent);
    // The window's sky: frames are painted at `units`; the buffers are that
    // times `ratio` pixels (a whole number: Wayland's buffer scale).
    void setSize(QSize units, qreal ratio);
    // The window's sky: where it sits on its parent, in the parent's units.
    void moveTo(QPoint units);
    // The background: its output's scale changed.
    void setOutputScale(int scale);
    // The background: the compositor took it away for good (its output
    // went). Called once, from pump(); the presenter is not exposed after.
    void setClosedListener(std::function<void()> listener) { closedListener_ = std::move(listener); }
    // The background: whether the compositor stopped showing it (no frame
    // callback for a while: a full-screen window covers the output).
    bool isUnseen() const { return unseen_; }

    // Whether a frame waits for the compositor (its frame callback or a
    // released buffer).
    bool isWaiting() const { return framePending_ || wholePending_; }
    // What the presenter has committed and the compositor not yet shown.
    bool isCommitting() const { return callback_ != nullptr; }
    // Whether it looks at its queue on a timer of its own.
    bool isPolling() const { return poll_.isActive(); }

    QSize frameSize() const override { return units_; }
    qreal devicePixelRatio() const override { return ratio_; }
    void showFrame() override;
    bool isExposed() const override;
    void setExposureListener(std::function<void()> listener) override
    {
        exposureListener_ = std::move(listener);
    }
    const FrameCounts& counts() const override { return counts_; }

    // Dispatches what reached the presenter's queue and draws a waiting
    // frame if it now can.
    void pump();

private:
    enum class Role { Subsurface, Background };
    WaylandSurfacePresenter(const FrameRecording& frame, wl_display* display, Role role);
    std::optional<std::string> bindGlobals();
    void makeSubsurface();
    void makeBackground(wl_output* output);
    void dropSurface();
    // Buffers at the surface's pixel size, all of it to be drawn.
    void makeBuffers();
    void resize(QSize units, int scale);
    // Draws the newest frame into a free buffer and commits it; false when
    // the compositor is not ready for it.
    bool present();
    void waitForCompositor();
    void notifyExposure();
    void setUnseen(bool unseen);

    static void registryGlobal(void* data, wl_registry* registry, std::uint32_t name,
                               const char* interface, std::uint32_t version);
    static void registryGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    static void shmFormat(void* data, wl_shm* shm, std::uint32_t format);
    static void frameDone(void* data, wl_callback* callback, std::uint32_t time);
    static void layerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                               std::uint32_t width, std::uint32_t height);
    static void layerClosed(void* data, zwlr_layer_surface_v1* layer);

    const FrameRecording& frame_;
    const Role role_;
    wl_display* display_;
    wl_event_queue* queue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_subcompositor* subcompositor_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    wl_shm* shm_ = nullptr;
    bool xrgb_ = false;

    wl_surface* parent_ = nullptr;
    wl_surface* surface_ = nullptr;
    wl_subsurface* subsurface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    bool configured_ = false;  // the background has its size from the compositor
    std::optional<QSize> configuredUnits_;  // a size the compositor sent, not yet taken
    bool closed_ = false;
    wl_callback* callback_ = nullptr;  // the compositor has yet to show our last commit

    QSize units_;
    qreal ratio_ = 1;
    int scale_ = 1;
    QSize pixels_;
    QPoint position_;
    WaylandBufferPair buffers_;
    DamageRects clips_;  // one frame's rectangles to draw into a buffer

    FrameRenderer renderer_;
    FrameDamage damage_;
    RasterSurface::State frameStart_;
    RasterSurface::State frameEnd_;
    bool framePending_ = false;
    bool wholePending_ = false;  // a new size or surface: every pixel again
    QTimer poll_;
    int pollInterval_ = 0;
    std::chrono::steady_clock::time_point committedAt_;  // a background's last commit
    bool unseen_ = false;
    std::function<void()> exposureListener_;
    std::function<void()> closedListener_;
    FrameCounts counts_;
};

}  // namespace corvalen
