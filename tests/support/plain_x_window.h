#pragma once

#include <xcb/xcb.h>

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace corvalen::testing {

// An X window the test makes itself, through its own connection, as a
// screen saver daemon makes one for its module: mapped at the top-left of
// the screen, filled with a background colour no sky has.
class PlainXWindow {
public:
    enum class Visual { Screen, Depth32, DirectColor };
    static constexpr quint32 kBackground = 0xff00ff;  // magenta

    PlainXWindow(const QString& display, QSize size, Visual visual = Visual::Screen);
    ~PlainXWindow();
    PlainXWindow(const PlainXWindow&) = delete;
    PlainXWindow& operator=(const PlainXWindow&) = delete;

    bool valid() const { return window_ != 0; }
    quint32 id() const { return window_; }
    // Changes the window's size, as a daemon does when the screen's changes.
    bool resize(QSize size);
    // Shows or hides the window, and so everything in it.
    bool setMapped(bool mapped);
    // Moves the window into another (0: back to the root), at its top-left,
    // as a dialog holds a preview or a window manager frames a window.
    bool reparentInto(quint32 parent);
    // Takes over its children's maps and resizes, as a window manager does
    // for the root window and some programs (xev) for their own: the
    // requests reach this connection as events, which it never answers.
    bool redirectChildren();
    // Frees another client's graphics context, as any client may.
    bool freeGraphicsContext(quint32 id);
    // Destroys the window; the connection stays.
    bool destroy();

    // The sizes of the window's children, in stacking order, bottom first.
    QList<QRect> children() const;
    // The window that has the keyboard focus (1 for PointerRoot, 0 for none).
    quint32 inputFocus() const;
    // The mouse clicks that reached the window itself since the last call.
    int takeButtonPresses();

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
};

}  // namespace corvalen::testing
