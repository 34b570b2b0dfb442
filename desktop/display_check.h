#pragma once

#include <optional>
#include <string>

namespace corvalen {

// Why the program cannot open a window, or nothing when it may try: with no
// display named and no platform chosen, Qt would abort instead of saying so.
std::optional<std::string> missingDisplayReason();

// While the application object is made, Qt reports an unknown platform, a
// missing plugin or a display that does not answer with several lines and then
// an abort. These make that one line naming the cause, and exit status 1;
// Qt's own handling comes back after.
void quietStartupMessages();
void restoreQtMessages();

}  // namespace corvalen
