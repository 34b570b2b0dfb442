#include "foreign_window_surface.h"

#include "sky_view.h"

#include <QWindow>
#include <QtMath>

namespace corvalen {

ForeignWindowSurface::ForeignWindowSurface(const FrameRecording& frame, QWindow* parent, QSize size)
    : view_(new SkyView(frame))
{
    // Keys and clicks pass through to the window underneath (a screen
    // saver's window ends the saver on them); no window manager frames it.
    view_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                          Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint);
    view_->setAttribute(Qt::WA_ShowWithoutActivating);
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setWindowTitle("Corvalen");
    if (parent) {
        view_->winId();  // the native window, made now so it can be moved under the parent
        view_->windowHandle()->setParent(parent);
    }
    fitTo(size);
    view_->show();
}

ForeignWindowSurface::~ForeignWindowSurface() { delete view_; }

void ForeignWindowSurface::fitTo(QSize size)
{
    // The size comes from X in pixels; the toolkit's geometry is in device-
    // independent units. Rounded up, so no row of the window is left bare.
    const qreal ratio = view_->devicePixelRatioF();
    view_->setGeometry(0, 0, qCeil(size.width() / ratio), qCeil(size.height() / ratio));
}

void ForeignWindowSurface::lower() { view_->lower(); }

QSize ForeignWindowSurface::frameSize() const { return view_->frameSize(); }

qreal ForeignWindowSurface::devicePixelRatio() const { return view_->devicePixelRatio(); }

void ForeignWindowSurface::showFrame() { view_->showFrame(); }

bool ForeignWindowSurface::isExposed() const { return view_->isExposed(); }

void ForeignWindowSurface::setExposureListener(std::function<void()> listener)
{
    view_->setExposureListener(std::move(listener));
}

const FrameCounts& ForeignWindowSurface::counts() const { return view_->counts(); }

}  // namespace corvalen
