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
    window_->showFullScreen();
    if (!byHand_)
        return;
    coverScreen();
    // A monitor resized (RandR) or the window moved to another one.
    if (QScreen* screen = window_->screen())
        screenSize_ = connect(screen, &QScreen::geometryChanged, this, &FullScreenKeys::coverScreen);
}

void FullScreenKeys::leave()
{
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

bool FullScreenKeys::eventFilter(QObject* watched, QEvent* event)
{
    // Also when the window manager changes the state: the bar follows it.
    if (watched == window_ && event->type() == QEvent::WindowStateChange) {
        const bool full = window_->isFullScreen();
        if (QWidget* bar = window_->menuWidget())
            bar->setVisible(!full);
        leave_->setEnabled(full);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvalen
