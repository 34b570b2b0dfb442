#pragma once

#include "monitor_surfaces.h"

#include <xcb/xcb.h>

namespace corvalen {

struct CommandLine;
class RandomSource;
class TerminationSignals;

// A sky of its own on every monitor of an X11 screen, each at that
// monitor's size, all from one scene, one random source and one frame loop;
// monitors that come, go or change are followed. `make` builds one
// monitor's surface (on the root window, or a desktop window). Runs until
// SIGTERM or SIGINT (status 0).
int runSkyPerMonitor(xcb_connection_t* connection, xcb_window_t root, const CommandLine& line,
                     RandomSource& random, TerminationSignals& termination,
                     MonitorSurfaces::Make make);

}  // namespace corvalen
