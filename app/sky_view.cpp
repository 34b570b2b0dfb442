/*
 * Shows the latest frame recording in a widget. paintEvent renders the recording into a cached
 * image sized in device pixels, but only when showFrame has marked it stale or the size or ratio
 * has changed. It then copies out just the exposed rectangle, and each re-render counts as one
 * frame shown.
 */
#include "sky_view.h"

#include "frame_recording.h"

#include <QPaintEvent>
#include <QPainter>

namespace corvalen {

namespace {
// The client area's designed size in pixels.
constexpr int kDesignWidth = 209;
constexpr int kDesignHeight = 200;
}  // namespace

SkyView::SkyView(const FrameRecording& frame, QWidget* parent) : QWidget(parent), frame_(frame)
{
    // Every frame covers the whole area: no background erase is needed.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

QSize SkyView::sizeHint() const { return {kDesignWidth, kDesignHeight}; }

void SkyView::showFrame()
{
    imageCurrent_ = false;
    update();
}

void SkyView::paintEvent(QPaintEvent* event)
{
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 1.5, a 209 by 200 widget needs 313.5 by 300 pixels, which toSize rounds to 314
    // by 300.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (!imageCurrent_ || image_.size() != pixels || image_.devicePixelRatio() != ratio) {
        if (image_.size() != pixels)
            image_ = QImage(pixels, QImage::Format_RGB32);
        image_.setDevicePixelRatio(ratio);
        // With nothing recorded there is no erase to cover the new image's uninitialised pixels,
        // so they are set to black.
        if (frame_.calls().empty())
            image_.fill(Qt::black);  // before the first tick
        renderer_.render(frame_, image_);
        imageCurrent_ = true;
        ++framesShown_;
    }
    QPainter painter(this);
    const QRect exposed = event->rect();
    // The exposed rectangle is in logical units, and the image is in pixels.
    const QRectF source(QPointF(exposed.topLeft()) * ratio, QSizeF(exposed.size()) * ratio);
    painter.drawImage(QRectF(exposed), image_, source);
}

}  // namespace corvalen
