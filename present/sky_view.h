#pragma once

#include "frame_damage.h"
#include "frame_renderer.h"
#include "presenter.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <array>
#include <functional>

namespace corvalen {

class FrameRecording;

// A client area drawn through the toolkit's window buffer. The frame loop
// paints a frame into the recording and calls showFrame(), which asks for a
// repaint of only the pixels the frame changes; painting draws the recording straight into the
// window's buffer inside the area asked for, so an expose or a resize between ticks shows the last
// frame again without drawing new random numbers.
class SkyView final : public QWidget, public Presenter {
    Q_OBJECT
public:
    explicit SkyView(const FrameRecording& frame, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    QSize frameSize() const override { return size(); }
    qreal devicePixelRatio() const override { return devicePixelRatioF(); }
    void showFrame() override;
    bool isExposed() const override;
    void setExposureListener(std::function<void()> listener) override
    {
        exposureListener_ = std::move(listener);
    }
    // Paced, at most one frame is presented per frame the window system
    // shows (the compositor's frame callback on Wayland); a tick whose frame
    // is still waiting is replaced by the next. Unpaced, every tick repaints.
    void setPacedPresentation(bool paced) { paced_ = paced; }
    const FrameCounts& counts() const override { return counts_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize pixelSize() const;
    // Follows the top-level window's exposure and, paced, its update requests.
    void watchWindow();
    // The window buffer's pixels under this widget, or null when painting
    // goes elsewhere (a grab) or not pixel for pixel.
    QImage* windowPixels(QPainter& painter);
    void drawInto(QImage& image, const QRegion& region);
    void drawChanged(QImage& image);
    void noteShown(const QRegion& painted);

    const FrameRecording& frame_;
    FrameRenderer renderer_;
    FrameDamage damage_;
    // The renderer's state at the start of the current frame and after it.
    RasterSurface::State frameStart_;
    RasterSurface::State frameEnd_;
    // A header over the window buffer's pixels, rebuilt only when they move.
    QImage windowView_;
    // For painting anywhere but the window buffer.
    QImage image_;
    QRegion pending_;                // what the current frame still has to repaint
    std::array<QRect, DamageRects::kCapacity> clips_{};  // a paint's rectangles, in pixels
    // The size and ratio the changed rectangles were worked out for: after a
    // move to a screen of another ratio they no longer say what to draw.
    QSize pendingPixels_;
    qreal pendingRatio_ = 0;
    bool framePending_ = false;
    bool paced_ = false;
    bool updateRequested_ = false;
    QPointer<QWindow> watchedWindow_;  // dropped by the toolkit if the window is destroyed
    std::function<void()> exposureListener_;
    FrameCounts counts_;
};

}  // namespace corvalen
