#pragma once

class QWidget;

namespace corvalen {

class FrameRecording;
class Presenter;

// A client area and the presenter that puts frames on it.
struct SkySurface {
    QWidget* widget;
    Presenter* presenter;
};

// On X11, the sky's own X window filled from the program's image
// (X11SkyWidget); on Wayland, the sky's own sub-surface filled from shared
// memory (WaylandSkyWidget); elsewhere, where the display lacks what these
// need, or with CORVALEN_DRAW=toolkit, the toolkit's window buffer
// (SkyView), saying why on stderr.
SkySurface makeSkySurface(const FrameRecording& frame, QWidget* parent);

// Lays the client area out over the whole of a window of its own.
void fillWith(QWidget& window, QWidget& area);

}  // namespace corvalen
