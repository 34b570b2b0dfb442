#pragma once

#include "qt_frame_timer.h"

#include <QObject>

#include <vector>

class QTimer;

namespace corvalen {

class FrameRecording;
class Presenter;
class RandomSource;
struct SceneState;
struct FrameCounts;

// The one road every frame takes: the timer ticks, each surface's recording
// is painted from the one scene state and random source at the surface's
// size, and the surface's presenter shows what changed. The timer runs while
// some surface is exposed and stops while none is, so a hidden or minimised
// sky draws no random numbers and costs nothing. A clear sky is the same
// picture frame after frame: after its frame the timer stops until the
// scene changes or a surface is shown again or resized.
class FrameLoop final : public QObject {
    Q_OBJECT
public:
    FrameLoop(const SceneState& scene, RandomSource& random, QObject* parent = nullptr);

    // The recording and the presenter that shows it; both outlive the loop.
    void addSurface(FrameRecording& frame, Presenter& presenter);
    // Takes a surface out before it goes (a monitor unplugged): the loop
    // never touches it again.
    void removeSurface(Presenter& presenter);

    QTimer* timer() const { return timer_; }
    // Every surface's counts added up.
    FrameCounts counts() const;
    // Each surface's, in the order they were added.
    std::vector<FrameCounts> countsEach() const;

    // One frame on every surface.
    void tick();
    // The scene changed: make frames again if anyone sees them.
    void wake();

private:
    struct Surface {
        FrameRecording* frame;
        Presenter* presenter;
    };
    void followExposure();

    const SceneState& scene_;
    RandomSource& random_;
    QTimer* timer_;
    QtFrameTimer frameTimer_;
    std::vector<Surface> surfaces_;
};

}  // namespace corvalen
