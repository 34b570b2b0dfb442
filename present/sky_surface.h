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
// (X11SkyWidget); elsewhere, or on a screen whose pixels it cannot write as
// they are, the toolkit's window buffer (SkyView), saying why on stderr.
SkySurface makeSkySurface(const FrameRecording& frame, QWidget* parent);

// Lays the client area out over the whole of a window of its own.
void fillWith(QWidget& window, QWidget& area);

}  // namespace corvalen
