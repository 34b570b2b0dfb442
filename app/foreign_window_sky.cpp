#include "foreign_window_sky.h"

#include "paint_frame.h"
#include "random_source.h"
#include "sky_view.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <QtMath>

namespace corvalen {

ForeignWindowSky::ForeignWindowSky(RandomSource& random, QWindow* parent, QSize size,
                                   QObject* owner)
    : QObject(owner),
      random_(random),
      timer_(new QTimer(this)),
      frameTimer_(*timer_),
      view_(new SkyView(frame_))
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

    timer_->setObjectName("Timer1");
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(kFrameIntervalMs);
    connect(timer_, &QTimer::timeout, this, &ForeignWindowSky::tick);

    // As the main window's Load: a fresh random scene before the first frame.
    random_.seedFromClock();
    PickRandomScene(scene_, random_);

    view_->show();
    view_->windowHandle()->installEventFilter(this);
    timer_->start();
}

ForeignWindowSky::~ForeignWindowSky() { delete view_; }

void ForeignWindowSky::fitTo(QSize size)
{
    // The size comes from X in pixels; the toolkit's geometry is in device-
    // independent units. Rounded up, so no row of the window is left bare.
    const qreal ratio = view_->devicePixelRatioF();
    view_->setGeometry(0, 0, qCeil(size.width() / ratio), qCeil(size.height() / ratio));
}

void ForeignWindowSky::tick()
{
    frame_.beginFrame(static_cast<float>(view_->width()), static_cast<float>(view_->height()));
    PaintFrame(scene_, {frame_, frameTimer_, random_});
    frameTimer_.apply();
    view_->showFrame();
}

bool ForeignWindowSky::eventFilter(QObject* watched, QEvent* event)
{
    // Unmapped (the saver's window hidden), nobody sees the frames.
    if (watched == view_->windowHandle() && event->type() == QEvent::Expose) {
        if (view_->windowHandle()->isExposed()) {
            if (!timer_->isActive())
                timer_->start();
        } else {
            timer_->stop();
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvalen
