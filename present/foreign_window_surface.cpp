#include "foreign_window_surface.h"

#include "sky_view.h"
#include "x11_window_presenter.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtMath>

#include <cstdio>

namespace corvalen {

ForeignWindowSurface::ForeignWindowSurface(const FrameRecording& frame, QWindow* parent, QSize size)
    : parent_(parent)
{
    if (parent && QGuiApplication::platformName() == QLatin1String("xcb") &&
        !toolkitDrawingAsked()) {
        if (const auto why = x11PresenterUnusable()) {
            std::fprintf(stderr, "corvalen: %s; drawing through the toolkit instead\n",
                         why->c_str());
        } else {
            // It asks for no input, so keys and clicks reach the parent.
            x11_ = X11WindowPresenter::create(frame, static_cast<xcb_window_t>(parent->winId()));
            if (!x11_)
                std::fputs(
                    "corvalen: the sky's X window could not be made; drawing through the "
                    "toolkit instead\n",
                    stderr);
        }
    }
    if (x11_)
        presenter_ = x11_.get();
    else
        makeView(frame, parent);
    fitTo(size);
    if (view_)
        view_->show();
}

void ForeignWindowSurface::makeView(const FrameRecording& frame, QWindow* parent)
{
    view_ = new SkyView(frame);
    presenter_ = view_;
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
}

ForeignWindowSurface::~ForeignWindowSurface() { delete view_; }

void ForeignWindowSurface::fitTo(QSize size)
{
    // The size comes from X in pixels; the toolkit's geometry is in device-
    // independent units. Rounded up, so no row of the window is left bare.
    if (x11_) {
        const qreal ratio = parent_->devicePixelRatio();
        x11_->setSize(QSize(qCeil(size.width() / ratio), qCeil(size.height() / ratio)), ratio);
        return;
    }
    const qreal ratio = view_->devicePixelRatioF();
    view_->setGeometry(0, 0, qCeil(size.width() / ratio), qCeil(size.height() / ratio));
}

void ForeignWindowSurface::place(const QRect& pixels)
{
    fitTo(pixels.size());
    if (x11_) {
        x11_->moveTo(pixels.topLeft());
        return;
    }
    // X gives the place in pixels, the toolkit takes its own units.
    const qreal ratio = view_->devicePixelRatioF();
    view_->move(qFloor(pixels.x() / ratio), qFloor(pixels.y() / ratio));
}

void ForeignWindowSurface::lower()
{
    if (x11_)
        x11_->lower();
    else
        view_->lower();
}

QSize ForeignWindowSurface::frameSize() const { return presenter_->frameSize(); }

qreal ForeignWindowSurface::devicePixelRatio() const { return presenter_->devicePixelRatio(); }

void ForeignWindowSurface::showFrame() { presenter_->showFrame(); }

bool ForeignWindowSurface::isExposed() const { return presenter_->isExposed(); }

void ForeignWindowSurface::setExposureListener(std::function<void()> listener)
{
    presenter_->setExposureListener(std::move(listener));
}

const FrameCounts& ForeignWindowSurface::counts() const { return presenter_->counts(); }

}  // namespace corvalen
