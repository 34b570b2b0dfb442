#pragma once

#include <QObject>

class QMainWindow;
class QShortcut;

namespace corvalen {

// F11 switches a main window to full screen and back, and Escape leaves full
// screen, as in browsers and players. While full screen the menu bar is
// hidden: the sky fills the screen, and the window's own shortcuts still
// work. Leaving gives the window back the size it had.
class FullScreenKeys final : public QObject {
    Q_OBJECT
public:
    explicit FullScreenKeys(QMainWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggle();
    void leave();

    QMainWindow* window_;
    QShortcut* toggle_;
    QShortcut* leave_;
};

}  // namespace corvalen
