/*
 * Seeds the random source from the clock and picks a random scene, which the command line may then
 * override. One frame loop and one scene schedule drive that scene. X11MonitorWatch reports the
 * root's monitors, and MonitorSurfaces keeps one surface per monitor, built by make and refollowed
 * on every change.
 */
#include "sky_per_monitor.h"

#include "command_line.h"
#include "frame_loop.h"
#include "frame_stats.h"
#include "random_source.h"
#include "scene_schedule.h"
#include "scene_state.h"
#include "termination_signals.h"
#include "x11_monitors.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

namespace corvalen {

int runSkyPerMonitor(xcb_connection_t* connection, xcb_window_t root, const CommandLine& line,
                     RandomSource& random, TerminationSignals& termination,
                     MonitorSurfaces::Make make)
{
    SceneState scene;
    random.seedFromClock();
    PickRandomScene(scene, random);
    // The command line is applied after the random pick, so its scene options override the random
    // choice.
    line.scene.applyTo(scene);
    FrameLoop loop(scene, random);
    SceneSchedule schedule(scheduleOptionsOf(line), loopTarget(scene, random, loop));
    schedule.start();
    X11MonitorWatch monitors(connection, root);
    MonitorSurfaces skies(loop, std::move(make));
    // The first follow runs before the loop, so there are surfaces from the start.
    skies.follow(monitors.monitors());
    QObject::connect(&monitors, &X11MonitorWatch::changed, &loop,
                     [&] { skies.follow(monitors.monitors()); });
    QObject::connect(&termination, &TerminationSignals::received, &loop, [&loop] {
        loop.timer()->stop();
        QCoreApplication::exit(0);
    });
    termination.watch();
    // The tick timer starts last, once the surfaces and the signal handling are in place.
    loop.timer()->start();

    std::unique_ptr<FrameStats> stats;
    if (const QString path = qEnvironmentVariable("CORVALEN_FRAME_STATS"); !path.isEmpty())
        stats = std::make_unique<FrameStats>(loop, path);
    return QCoreApplication::exec();
}

}  // namespace corvalen
