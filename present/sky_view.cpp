#include "sky_view.h"

#include "frame_recording.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <cmath>

namespace corvalen {

namespace {
// The client area's designed size in pixels.
constexpr int kDesignWidth = 209;
constexpr int kDesignHeight = 200;

// The image pixels under a rectangle of widget units, rounded outwards.
QRect toPixels(const QRect& r, qreal ratio)
{
    const auto x0 = static_cast<int>(std::floor(r.left() * ratio));
    const auto y0 = static_cast<int>(std::floor(r.top() * ratio));
    const auto x1 = static_cast<int>(std::ceil((r.right() + 1) * ratio));
    const auto y1 = static_cast<int>(std::ceil((r.bottom() + 1) * ratio));
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

// The widget units over a rectangle of image pixels, rounded outwards.
QRect toUnits(const QRect& r, qreal ratio)
{
    const auto x0 = static_cast<int>(std::floor(r.left() / ratio));
    const auto y0 = static_cast<int>(std::floor(r.top() / ratio));
    const auto x1 = static_cast<int>(std::ceil((r.right() + 1) / ratio));
    const auto y1 = static_cast<int>(std::ceil((r.bottom() + 1) / ratio));
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

bool isWhole(qreal v) { return v == std::floor(v); }
}  // namespace

SkyView::SkyView(const FrameRecording& frame, QWidget* parent) : QWidget(parent), frame_(frame)
{
    // Every paint covers the area it is asked for: no background erase is needed.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Wayland compositors tell when they next show a frame; X11 servers do not.
    paced_ = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QSize SkyView::sizeHint() const { return {kDesignWidth, kDesignHeight}; }

QSize SkyView::pixelSize() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }

void SkyView::showFrame()
{
    ++counts_.ticks;
    frameStart_ = frameEnd_;
    frameEnd_ = FrameRenderer::stateAfter(frame_, frameStart_);
    const qreal ratio = devicePixelRatioF();
    damage_.setFrame(frame_, pixelSize(), ratio);
    pendingPixels_ = pixelSize();
    pendingRatio_ = ratio;
    pending_ = QRegion();
    for (const QRect& r : damage_.changed())
        pending_ += toUnits(r, ratio);
    pending_ &= rect();  // rounding outwards may pass the edge
    if (pending_.isEmpty()) {
        // The screen already shows this frame: nothing to send.
        framePending_ = false;
        ++counts_.presented;
        return;
    }
    framePending_ = true;
    watchWindow();
    if (!paced_ || !watchedWindow_) {
        update(pending_);
        return;
    }
    if (!updateRequested_) {
        updateRequested_ = true;
        watchedWindow_->requestUpdate();
    }
}

void SkyView::watchWindow()
{
    QWindow* window = this->window()->windowHandle();
    if (window == watchedWindow_)
        return;
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    if (window)
        window->installEventFilter(this);
    watchedWindow_ = window;
    updateRequested_ = false;
}

bool SkyView::isExposed() const
{
    const QWindow* window = this->window()->windowHandle();
    return window && window->isExposed();
}

void SkyView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Frames at the new size, also for a still sky.
    if (exposureListener_)
        exposureListener_();
}

void SkyView::showEvent(QShowEvent* event)
{
    watchWindow();
    QWidget::showEvent(event);
}

bool SkyView::eventFilter(QObject* watched, QEvent* event)
{
    // Minimised, hidden or unmapped, nobody sees the frames.
    if (watched == watchedWindow_ && event->type() == QEvent::Expose) {
        // Exposed again after the compositor was late with a frame callback
        // (Qt counts the window hidden meanwhile): Qt delivers no update
        // request asked for in between, so the waiting frame is drawn now,
        // unpaced, or it would wait for good under a still sky.
        if (framePending_ && updateRequested_ && watchedWindow_->isExposed())
            update(pending_);
        if (exposureListener_)
            exposureListener_();
    }
    // The window system is ready for a frame: repaint what the newest
    // changed, instead of the whole window as the window would.
    if (watched == watchedWindow_ && event->type() == QEvent::UpdateRequest && updateRequested_) {
        updateRequested_ = false;
        if (framePending_)
            repaint(pending_);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QImage* SkyView::windowPixels(QPainter& painter)
{
    QBackingStore* store = backingStore();
    QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    if (!store || !device || device != store->paintDevice() ||
        device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    // Drawing pixel for pixel needs this widget to start on a whole pixel.
    const QTransform toDevice = painter.deviceTransform();
    const qreal ratio = devicePixelRatioF();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() != ratio ||
        toDevice.m22() != ratio || !isWhole(toDevice.dx()) || !isWhole(toDevice.dy()))
        return nullptr;
    const QRect area(QPoint(static_cast<int>(toDevice.dx()), static_cast<int>(toDevice.dy())),
                     pixelSize());
    if (!image->rect().contains(area) || area.isEmpty())
        return nullptr;

    uchar* first = image->bits() + area.top() * image->bytesPerLine() + area.left() * 4;
    if (windowView_.constBits() != first || windowView_.size() != area.size() ||
        windowView_.bytesPerLine() != image->bytesPerLine() || windowView_.format() != format) {
        windowView_ = QImage(first, area.width(), area.height(), image->bytesPerLine(), format);
    }
    windowView_.setDevicePixelRatio(ratio);
    return &windowView_;
}

void SkyView::drawInto(QImage& image, const QRegion& region)
{
    const qreal ratio = image.devicePixelRatio();
    std::size_t count = 0;
    for (const QRect& r : region) {
        const QRect pixels = toPixels(r, ratio).intersected(image.rect());
        if (pixels.isEmpty())
            continue;
        if (count == clips_.size()) {  // a ragged region: its outline will do
            clips_[0] = toPixels(region.boundingRect(), ratio).intersected(image.rect());
            count = 1;
            break;
        }
        clips_[count++] = pixels;
    }
    const std::span<const QRect> clips(clips_.data(), count);
    if (!frame_.calls().empty()) {
        renderer_.render(frame_, image, clips, frameStart_);
        return;
    }
    // Before the first tick.
    for (const QRect& pixels : clips) {
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::fill(row + pixels.left(), row + pixels.right() + 1, qRgb(0, 0, 0));
        }
    }
}

void SkyView::drawChanged(QImage& image)
{
    std::size_t count = 0;
    for (const QRect& r : damage_.changed()) {
        const QRect pixels = r.intersected(image.rect());
        if (!pixels.isEmpty() && count < clips_.size())
            clips_[count++] = pixels;
    }
    renderer_.render(frame_, image, std::span<const QRect>(clips_.data(), count), frameStart_);
}

void SkyView::noteShown(const QRegion& painted)
{
    const QSize pixels = pixelSize();
    const qreal ratio = devicePixelRatioF();
    const bool whole = (QRegion(rect()) - painted).isEmpty();
    if (whole || (framePending_ && (pending_ - painted).isEmpty())) {
        damage_.shown(pixels, ratio);
        if (framePending_) {
            framePending_ = false;
            ++counts_.rendered;
            ++counts_.presented;
        }
        return;
    }
    damage_.partlyShown(pixels, ratio);
}

void SkyView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (QImage* window = windowPixels(painter)) {
        // Asked for no more than the frame changed: the changed rectangles
        // themselves, rather than the many bands Qt's region cuts them into.
        if (framePending_ && !frame_.calls().empty() && (event->region() - pending_).isEmpty() &&
            pendingPixels_ == pixelSize() && pendingRatio_ == devicePixelRatioF())
            drawChanged(*window);
        else
            drawInto(*window, event->region());
        noteShown(event->region());
        return;
    }
    // Painting elsewhere (a grab), or into a window whose pixels do not
    // line up with this widget's (a fractional scale): the whole frame into
    // an image of our own, copied out.
    const qreal ratio = devicePixelRatioF();
    if (image_.size() != pixelSize())
        image_ = QImage(pixelSize(), QImage::Format_RGB32);
    image_.setDevicePixelRatio(ratio);
    drawInto(image_, QRegion(rect()));
    const QRect exposed = event->rect();
    const QRectF source(QPointF(exposed.topLeft()) * ratio, QSizeF(exposed.size()) * ratio);
    painter.drawImage(QRectF(exposed), image_, source);
    QBackingStore* store = backingStore();
    if (store && painter.paintEngine() &&
        painter.paintEngine()->paintDevice() == store->paintDevice())
        noteShown(event->region());
}

}  // namespace corvalen
