#pragma once

namespace corvalen {

struct CommandLine;
class RandomSource;

// The window with its menus, in a window or full screen, until it is closed
// or Exit is chosen. Needs the application object.
int runWindow(const CommandLine& line, RandomSource& random);

}  // namespace corvalen
