#pragma once

class QScreen;
class QWindow;

namespace corvalen {

// Asks the Wayland compositor to show a shown window full screen on the
// output of one screen. Qt names the output of the window's screen only when
// the window enters full screen; a window already full screen, sent to
// another monitor (the list of monitors changed), would stay where it is.
// Does nothing, and says false, off Wayland or before the window has its
// shell surface.
bool askFullScreenOn(QWindow& window, QScreen& screen);

}  // namespace corvalen
