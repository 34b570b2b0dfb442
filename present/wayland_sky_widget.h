#pragma once

#include "presenter.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QWindow;
struct wl_surface;

namespace corvalen {

class FrameRecording;
class WaylandSurfacePresenter;

// The client area on Wayland: the sky's own sub-surface
// (WaylandSurfacePresenter) on the top-level window's surface, kept over
// this widget at its size and pixel ratio. The toolkit never paints the
// sky, so its window buffer is not copied each frame.
class WaylandSkyWidget final : public QWidget, public Presenter {
    Q_OBJECT
public:
    WaylandSkyWidget(const FrameRecording& frame,
                     std::unique_ptr<WaylandSurfacePresenter> presenter,
                     QWidget* parent = nullptr);
    ~WaylandSkyWidget() override;

    QSize sizeHint() const override;
    WaylandSurfacePresenter& presenter() const { return *presenter_; }

    QSize frameSize() const override { return size(); }
    qreal devicePixelRatio() const override;
    void showFrame() override;
    bool isExposed() const override;
    void setExposureListener(std::function<void()> listener) override
    {
        exposureListener_ = std::move(listener);
    }
    const FrameCounts& counts() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Follows the top-level window's exposure and surface.
    void watchWindow();
    // Hangs the sub-surface on the top-level's surface once it is shown.
    void attach();
    void detach();
    void followGeometry();
    void notifyExposure();

    std::unique_ptr<WaylandSurfacePresenter> presenter_;
    QPointer<QWindow> topLevel_;  // whose surface and exposure we follow
    wl_surface* parentSurface_ = nullptr;
    std::function<void()> exposureListener_;
};

}  // namespace corvalen
