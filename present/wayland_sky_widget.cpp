#include "wayland_sky_widget.h"

#include "wayland_surface_presenter.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

namespace corvalen {

WaylandSkyWidget::WaylandSkyWidget(const FrameRecording&,
                                   std::unique_ptr<WaylandSurfacePresenter> presenter,
                                   QWidget* parent)
    : QWidget(parent), presenter_(std::move(presenter))
{
    // The sub-surface covers this widget: the toolkit has nothing to paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    presenter_->setExposureListener([this] { notifyExposure(); });
}

WaylandSkyWidget::~WaylandSkyWidget()
{
    if (topLevel_)
        topLevel_->removeEventFilter(this);
}

QSize WaylandSkyWidget::sizeHint() const { return {209, 200}; }

qreal WaylandSkyWidget::devicePixelRatio() const { return presenter_->devicePixelRatio(); }

void WaylandSkyWidget::watchWindow()
{
    QWindow* top = window()->windowHandle();
    if (!top || top == topLevel_)
        return;
    if (topLevel_)
        topLevel_->removeEventFilter(this);
    top->installEventFilter(this);
    topLevel_ = top;
}

void WaylandSkyWidget::attach()
{
    // Only on a window the compositor shows: sway tracks a sub-surface made
    // before its window was mapped, but never shows that sub-surface's later
    // frames.
    if (!topLevel_ || !topLevel_->isExposed() || !isVisible())
        return;
    QWindow* top = topLevel_;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* surface =
        native ? static_cast<wl_surface*>(native->nativeResourceForWindow("surface", top))
               : nullptr;
    if (!surface || surface == parentSurface_)
        return;
    followGeometry();
    parentSurface_ = surface;
    presenter_->setParent(surface);
    // The sub-surface and its place take effect with the window's next commit.
    update();
}

void WaylandSkyWidget::detach()
{
    // The toolkit drops the window's surface when it hides it, and makes a
    // new one (perhaps at the same address) when it shows it again.
    parentSurface_ = nullptr;
    presenter_->setParent(nullptr);
}

void WaylandSkyWidget::followGeometry()
{
    // The top-level surface's units: this widget's place in the window,
    // inside any decorations the toolkit draws itself.
    QPoint at = mapTo(window(), QPoint(0, 0));
    if (topLevel_)
        at += QPoint(topLevel_->frameMargins().left(), topLevel_->frameMargins().top());
    presenter_->moveTo(at);
    presenter_->setSize(size(), devicePixelRatioF());
}

void WaylandSkyWidget::showFrame()
{
    // The pixel ratio changes with the screen, without a resize.
    followGeometry();
    presenter_->showFrame();
}

bool WaylandSkyWidget::isExposed() const
{
    return topLevel_ && topLevel_->isExposed() && presenter_->isExposed();
}

void WaylandSkyWidget::notifyExposure()
{
    if (exposureListener_)
        exposureListener_();
}

const FrameCounts& WaylandSkyWidget::counts() const { return presenter_->counts(); }

void WaylandSkyWidget::paintEvent(QPaintEvent*) {}

void WaylandSkyWidget::moveEvent(QMoveEvent* event)
{
    followGeometry();
    update();  // the new place takes effect with the window's next commit
    QWidget::moveEvent(event);
}

void WaylandSkyWidget::resizeEvent(QResizeEvent* event)
{
    followGeometry();
    QWidget::resizeEvent(event);
    notifyExposure();  // frames at the new size, also for a still sky
}

void WaylandSkyWidget::showEvent(QShowEvent* event)
{
    watchWindow();
    // A window already shown: no expose to wait for.
    QMetaObject::invokeMethod(this, &WaylandSkyWidget::attach, Qt::QueuedConnection);
    QWidget::showEvent(event);
}

void WaylandSkyWidget::hideEvent(QHideEvent* event)
{
    detach();
    QWidget::hideEvent(event);
}

bool WaylandSkyWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == topLevel_) {
        if (event->type() == QEvent::Hide)
            detach();
        // Shown again, the window has a new surface; minimised or hidden,
        // nobody sees the frames.
        // Attached once the toolkit has handled the expose, so after the
        // window's first frame is committed and the window is mapped.
        if (event->type() == QEvent::Expose) {
            QMetaObject::invokeMethod(this, &WaylandSkyWidget::attach, Qt::QueuedConnection);
            notifyExposure();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvalen
