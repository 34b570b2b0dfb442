#pragma once

#include "foreign_window_surface.h"
#include "frame_loop.h"
#include "frame_recording.h"
#include "scene_names.h"
#include "scene_schedule.h"
#include "scene_state.h"

#include <QObject>
#include <QSize>

class QTimer;
class QWindow;

namespace corvalen {

class RandomSource;
class SkyView;

// The sky alone in a window another program owns: the main window's scene,
// frame loop and client area, without the menus.
class ForeignWindowSky final : public QObject {
    Q_OBJECT
public:
    // With no parent window the sky gets a window of its own (for tests).
    ForeignWindowSky(RandomSource& random, QWindow* parent, QSize size, QObject* owner = nullptr,
                     const SceneChoice& choice = {});

    const SceneState& scene() const { return scene_; }
    const FrameRecording& lastFrame() const { return frame_; }
    QTimer* timer() const { return loop_.timer(); }
    const FrameLoop& loop() const { return loop_; }
    SkyView* view() const { return surface_.view(); }
    ForeignWindowSurface& surface() { return surface_; }

    // The parent window's size in pixels: the sky fills it.
    void fitTo(QSize size) { surface_.fitTo(size); }
    // Where a schedule changes the scene, with the sky's random source.
    SceneTarget sceneTarget(RandomSource& random) { return loopTarget(scene_, random, loop_); }
    // One frame, as the timer's tick makes it.
    void tick() { loop_.tick(); }

private:
    SceneState scene_;
    FrameRecording frame_;
    ForeignWindowSurface surface_;
    FrameLoop loop_;
};

}  // namespace corvalen
