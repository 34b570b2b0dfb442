#include "full_screen_keys.h"

#include <QEvent>
#include <QMainWindow>
#include <QShortcut>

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
        window_->showFullScreen();
}

void FullScreenKeys::leave()
{
    if (window_->isFullScreen())
        window_->showNormal();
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
