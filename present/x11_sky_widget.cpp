/*
 * Keeps a child X window, made by X11WindowPresenter on the top-level's native window, over this
 * widget. attach makes it once the top-level has a native handle, followGeometry turns the
 * widget's position and size into device pixels, and show and hide map and unmap it. Exposure news
 * from the presenter, from resizes and from the top-level's Expose events all reach one listener.
 * Ticks before the window exists are counted apart, so counts() still reports them.
 */
#include "x11_sky_widget.h"

#include "x11_window_presenter.h"

#include <QEvent>
#include <QWindow>

#include <cmath>
#include <cstdio>

namespace corvalen {

X11SkyWidget::X11SkyWidget(const FrameRecording& frame, QWidget* parent)
    : QWidget(parent), frame_(frame)
{
    // The sky's window covers this widget: the toolkit has nothing to paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

X11SkyWidget::~X11SkyWidget() = default;

QSize X11SkyWidget::sizeHint() const { return {209, 200}; }

void X11SkyWidget::attach()
{
    QWindow* top = window()->windowHandle();
    // Called from both showEvent and showFrame, so it does nothing once a presenter exists;
    // without a native top-level it is simply tried again on the next call.
    if (presenter_ || !top)
        return;
    presenter_ = X11WindowPresenter::create(frame_, static_cast<xcb_window_t>(top->winId()));
    // The presenter stays null, so the next show or frame tries again and prints again.
    if (!presenter_) {
        std::fputs("corvalen: the sky's X window could not be made\n", stderr);
        return;
    }
    presenter_->setExposureListener([this] { notifyExposure(); });
    followGeometry();
    top->installEventFilter(this);
    topLevel_ = top;
    notifyExposure();
}

void X11SkyWidget::followGeometry()
{
    if (!presenter_)
        return;
    // The top-level window's pixels: its units times the pixel ratio.
    const qreal ratio = devicePixelRatioF();
    // Example: the widget at (10, 20) units in its window with ratio 1.5 puts the X window at (15,
    // 30) pixels.
    const QPoint at = mapTo(window(), QPoint(0, 0));
    presenter_->moveTo(QPoint(static_cast<int>(std::lround(at.x() * ratio)),
                              static_cast<int>(std::lround(at.y() * ratio))));
    presenter_->setSize(size(), ratio);
}

void X11SkyWidget::showFrame()
{
    attach();
    if (!presenter_) {
        ++unattached_.ticks;
        return;
    }
    // The pixel ratio changes with the screen, without a resize.
    followGeometry();
    presenter_->showFrame();
}

bool X11SkyWidget::isExposed() const
{
    // topLevel_ becomes null if the top-level window is deleted.
    return topLevel_ && topLevel_->isExposed() && presenter_ && presenter_->isExposed();
}

void X11SkyWidget::setExposureListener(std::function<void()> listener)
{
    exposureListener_ = std::move(listener);
}

void X11SkyWidget::notifyExposure()
{
    if (exposureListener_)
        exposureListener_();
}

const FrameCounts& X11SkyWidget::counts() const
{
    // Before attach succeeds, only ticks are counted.
    return presenter_ ? presenter_->counts() : unattached_;
}

void X11SkyWidget::paintEvent(QPaintEvent*) {}

void X11SkyWidget::moveEvent(QMoveEvent* event)
{
    followGeometry();
    QWidget::moveEvent(event);
}

void X11SkyWidget::resizeEvent(QResizeEvent* event)
{
    followGeometry();
    QWidget::resizeEvent(event);
    notifyExposure();  // frames at the new size, also for a still sky
}

void X11SkyWidget::showEvent(QShowEvent* event)
{
    attach();
    if (presenter_)
        presenter_->setMapped(true);
    QWidget::showEvent(event);
}

void X11SkyWidget::hideEvent(QHideEvent* event)
{
    if (presenter_)
        presenter_->setMapped(false);
    QWidget::hideEvent(event);
}

bool X11SkyWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Minimised, hidden or unmapped, nobody sees the frames.
    if (watched == topLevel_ && event->type() == QEvent::Expose)
        notifyExposure();
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvalen
