#pragma once

#include <optional>
#include <string>

namespace corvalen {

// Why the program cannot open a window, or nothing when it may try: with no
// display named and no platform chosen, Qt would abort instead of saying so.
std::optional<std::string> missingDisplayReason();

// Makes Qt's fatal start-up errors (an unknown platform, a display that does
// not answer) end the program with one line and status 1 instead of an abort.
void exitCleanlyOnFatalQtMessages();

}  // namespace corvalen
