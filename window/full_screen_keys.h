#pragma once

#include <QMetaObject>
#include <QObject>
#include <QRect>

#include <functional>

class QMainWindow;
class QShortcut;

namespace corvalen {

// F11 switches a main window to full screen and back, and Escape leaves full
// screen, as in browsers and players. While full screen the menu bar is
// hidden: the sky fills the screen, and the window's own shortcuts still
// work. Leaving gives the window back the size it had.
//
// Full screen is the window manager's job; where none runs, or one that
// cannot (a kiosk started by xinit), the window covers its screen itself,
// follows that screen's size, and leaving puts it back where it was. A
// window asked full screen before it is shown asks once more when shown if
// the request was dropped (cage 0.1.4 hears none before a window is mapped).
class FullScreenKeys final : public QObject {
    Q_OBJECT
public:
    explicit FullScreenKeys(QMainWindow* window);

    // Asked at each switch: whether a window manager makes windows full
    // screen. Unset, one is assumed (Wayland compositors always do).
    void setManagerCheck(std::function<bool()> managerFullScreens)
    {
        managerFullScreens_ = std::move(managerFullScreens);
    }
    void enter();
    void leave();
    void toggle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void coverScreen();
    void askAgain();

    QMainWindow* window_;
    QShortcut* toggle_;
    QShortcut* leave_;
    std::function<bool()> managerFullScreens_;
    bool byHand_ = false;
    bool askAgainWhenShown_ = false;  // asked before the window was shown
    QRect restore_;  // the geometry to go back to, when full screen by hand
    QMetaObject::Connection screenSize_;
};

}  // namespace corvalen
