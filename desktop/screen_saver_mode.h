#pragma once

namespace corvalen {

struct CommandLine;
class RandomSource;
class TerminationSignals;

// The sky alone in an X window this program does not own, for --root and
// --window-id: runs until that window is destroyed or SIGTERM or SIGINT
// comes (status 0), or prints why the window cannot be used (status 1).
// Needs the application object, on X11.
int runInForeignWindow(const CommandLine& line, RandomSource& random,
                       TerminationSignals& termination);

}  // namespace corvalen
