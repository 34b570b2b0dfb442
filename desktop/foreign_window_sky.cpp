#include "foreign_window_sky.h"

#include "random_source.h"

#include <QTimer>

namespace corvalen {

ForeignWindowSky::ForeignWindowSky(RandomSource& random, QWindow* parent, QSize size,
                                   QObject* owner, const SceneChoice& choice)
    : QObject(owner), surface_(frame_, parent, size), loop_(scene_, random)
{
    // As the main window's Load: a fresh random scene before the first frame.
    random.seedFromClock();
    PickRandomScene(scene_, random);
    choice.applyTo(scene_);
    loop_.addSurface(frame_, surface_);
    loop_.timer()->start();
}

}  // namespace corvalen
