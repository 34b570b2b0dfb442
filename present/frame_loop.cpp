#include "frame_loop.h"

#include "frame_recording.h"
#include "paint_frame.h"
#include "presenter.h"
#include "record_frame.h"

#include <QTimer>

namespace corvalen {

FrameLoop::FrameLoop(const SceneState& scene, RandomSource& random, QObject* parent)
    : QObject(parent),
      scene_(scene),
      random_(random),
      timer_(new QTimer(this)),
      frameTimer_(*timer_)
{
    timer_->setObjectName("Timer1");
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(kFrameIntervalMs);
    connect(timer_, &QTimer::timeout, this, &FrameLoop::tick);
}

void FrameLoop::addSurface(FrameRecording& frame, Presenter& presenter)
{
    surfaces_.push_back({&frame, &presenter});
    presenter.setExposureListener([this] { followExposure(); });
    // A new surface needs its first frame, also under a still sky.
    wake();
}

void FrameLoop::removeSurface(Presenter& presenter)
{
    std::erase_if(surfaces_, [&](const Surface& s) { return s.presenter == &presenter; });
    presenter.setExposureListener({});
    followExposure();
}

FrameCounts FrameLoop::counts() const
{
    FrameCounts sum;
    for (const Surface& surface : surfaces_)
        sum += surface.presenter->counts();
    return sum;
}

std::vector<FrameCounts> FrameLoop::countsEach() const
{
    std::vector<FrameCounts> each;
    each.reserve(surfaces_.size());
    for (const Surface& surface : surfaces_)
        each.push_back(surface.presenter->counts());
    return each;
}

void FrameLoop::tick()
{
    for (const Surface& surface : surfaces_) {
        const QSize size = surface.presenter->frameSize();
        RecordFrame(*surface.frame, static_cast<float>(size.width()),
                    static_cast<float>(size.height()), scene_, frameTimer_, random_);
    }
    // After the frame, so the interval the painter asked for last is the one kept.
    frameTimer_.apply();
    for (const Surface& surface : surfaces_)
        surface.presenter->showFrame();
    // Nothing in a clear sky moves and it draws no random numbers: the next
    // frame would be this one again.
    if (scene_.weather == WeatherKind::Clear)
        timer_->stop();
}

void FrameLoop::wake()
{
    for (const Surface& surface : surfaces_) {
        if (surface.presenter->isExposed()) {
            if (!timer_->isActive())
                timer_->start();
            return;
        }
    }
}

void FrameLoop::followExposure()
{
    // The scene is not touched, so the picture comes back as it was.
    for (const Surface& surface : surfaces_) {
        if (surface.presenter->isExposed()) {
            if (!timer_->isActive())
                timer_->start();
            return;
        }
    }
    timer_->stop();
}

}  // namespace corvalen
