#pragma once

#include "monitor_surfaces.h"
#include "presenter.h"
#include "sky_surface.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>

#include <memory>

namespace corvalen {

// The sky as the desktop's background on one monitor: a window of its own
// that the window manager keeps under every other window, on every
// workspace, out of the task bar and the pager, that never takes the focus
// and lets every click through to what is beneath (the root window, where
// desktops take their clicks). X11 only.
class WallpaperSurface final : public MonitorSurface,
                               public Presenter,
                               public QAbstractNativeEventFilter {
public:
    WallpaperSurface(xcb_connection_t* connection, const QRect& pixels);
    ~WallpaperSurface() override;
    WallpaperSurface(const WallpaperSurface&) = delete;
    WallpaperSurface& operator=(const WallpaperSurface&) = delete;

    Presenter& presenter() override { return *this; }
    void place(const QRect& pixels) override;

    QSize frameSize() const override;
    qreal devicePixelRatio() const override;
    void showFrame() override;
    // Shown and not wholly covered by other windows: a maximised window
    // over the whole monitor hides the wallpaper, and then no frames are made.
    bool isExposed() const override;
    void setExposureListener(std::function<void()> listener) override;
    const FrameCounts& counts() const override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    xcb_connection_t* connection_;
    std::unique_ptr<QWidget> view_;  // the top-level window
    SkySurface sky_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    bool covered_ = false;
    std::function<void()> listener_;
};

}  // namespace corvalen
