#pragma once

namespace corvalen {

struct CommandLine;
class RandomSource;
class TerminationSignals;

// The sky as the X11 desktop's background (--wallpaper): one window per
// monitor, following monitors as they come, go and change, until SIGTERM
// or SIGINT (status 0). Needs the application object, on X11.
int runWallpaper(const CommandLine& line, RandomSource& random, TerminationSignals& termination);

}  // namespace corvalen
