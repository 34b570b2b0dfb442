#pragma once

#include "frame_recording.h"
#include "qt_frame_timer.h"
#include "scene_state.h"

#include <QObject>
#include <QSize>

class QTimer;
class QWindow;

namespace corvalen {

class RandomSource;
class SkyView;

// The sky alone, without menus, filling a window that another program owns
// (a screen saver's window, or the root window): the same scene, frame
// painter, timer and client area as the main window, on a child window that
// never takes focus or input.
class ForeignWindowSky final : public QObject {
    Q_OBJECT
public:
    // With no parent window the sky gets a window of its own (for tests).
    ForeignWindowSky(RandomSource& random, QWindow* parent, QSize size, QObject* owner = nullptr);
    ~ForeignWindowSky() override;

    const SceneState& scene() const { return scene_; }
    const FrameRecording& lastFrame() const { return frame_; }
    QTimer* timer() const { return timer_; }
    SkyView* view() const { return view_; }

    // The parent window's size in pixels: the sky fills it.
    void fitTo(QSize size);
    // The tick, as the main window's: paints a whole frame and shows it.
    void tick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RandomSource& random_;
    SceneState scene_;
    FrameRecording frame_;
    QTimer* timer_;
    QtFrameTimer frameTimer_;
    SkyView* view_;
};

}  // namespace corvalen
