#include "full_screen_keys.h"

#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

namespace corvalen {

FullScreenKeys::FullScreenKeys(QMainWindow* window)
    : QObject(window),
      window_(window),
      toggle_(new QShortcut(QKeySequence(Qt::Key_F11), window)),
      leave_(new QShortcut(QKeySequence(Qt::Key_Escape), window))
{
    toggle_->setObjectName("fullScreenToggle");
    leave_->setObjectName("fullScreenLeave");
    // Escape belongs to the menus except while full screen.
    leave_->setEnabled(false);
    connect(toggle_, &QShortcut::activated, this, &FullScreenKeys::toggle);
    connect(leave_, &QShortcut::activated, this, &FullScreenKeys::leave);
    window_->installEventFilter(this);
}

void FullScreenKeys::toggle()
{
    if (window_->isFullScreen())
        leave();
    else
        enter();
}

void FullScreenKeys::enter()
{
    if (window_->isFullScreen())
        return;
    byHand_ = managerFullScreens_ && !managerFullScreens_();
    if (byHand_)
        restore_ = window_->geometry();
    const QWindow* before = window_->windowHandle();
    askAgainWhenShown_ = !byHand_ && !(before && before->isExposed());
    window_->showFullScreen();
    if (QWindow* handle = window_->windowHandle(); handle && askAgainWhenShown_)
        handle->installEventFilter(this);  // for its expose
    if (!byHand_)
        return;
    coverScreen();
    // A monitor resized (RandR) or the window moved to another one.
    if (QScreen* screen = window_->screen())
        screenSize_ = connect(screen, &QScreen::geometryChanged, this, &FullScreenKeys::coverScreen);
}

void FullScreenKeys::leave()
{
    askAgainWhenShown_ = false;
    if (!window_->isFullScreen())
        return;
    window_->showNormal();
    if (!byHand_)
        return;
    byHand_ = false;
    disconnect(screenSize_);
    window_->setGeometry(restore_);
}

void FullScreenKeys::coverScreen()
{
    // On the native window: the widget's own setGeometry would take the
    // window out of its full-screen state.
    QScreen* screen = window_->screen();
    if (QWindow* handle = window_->windowHandle(); handle && screen && byHand_)
        handle->setGeometry(screen->geometry());
}

void FullScreenKeys::askAgain()
{
    // Once, and only once the window is shown: a window manager that refuses
    // full screen is not asked over and over, and the bar then follows it.
    QWindow* handle = window_->windowHandle();
    if (!askAgainWhenShown_ || !handle || !handle->isExposed())
        return;
    askAgainWhenShown_ = false;
    if (!window_->isFullScreen())
        window_->showFullScreen();
}

bool FullScreenKeys::eventFilter(QObject* watched, QEvent* event)
{
    // Also when the window manager changes the state: the bar follows it.
    if (watched == window_ && event->type() == QEvent::WindowStateChange) {
        const bool full = window_->isFullScreen();
        if (QWidget* bar = window_->menuWidget())
            bar->setVisible(!full);
        leave_->setEnabled(full);
    }
    // The toolkit commits the window's first frame while it handles the
    // first expose: once that is done, the window is shown (mapped), and
    // the compositor's answer to the first request is known.
    if (askAgainWhenShown_ && watched == window_->windowHandle() &&
        event->type() == QEvent::Expose)
        QMetaObject::invokeMethod(this, &FullScreenKeys::askAgain, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

}  // namespace corvalen
