#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace corvalen {

// A moment on the wall clock (UTC, as the system's real-time clock keeps it),
// to the second.
using WallTime = std::chrono::sys_seconds;

// The years the sun's position is worked out for.
inline constexpr int kFirstSunYear = 1900;
inline constexpr int kLastSunYear = 2100;

struct ParsedInstant {
    std::optional<WallTime> instant;
    std::string error;  // why the text is no instant, when instant is empty
};

// An ISO 8601 date and time with its offset from UTC:
// YYYY-MM-DDTHH:MM[:SS[.fraction]] then Z or +HH:MM, -HH:MM, +HHMM or +HH
// ("2026-06-21T19:30:00+02:00"). A fraction of a second is dropped. Years
// from kFirstSunYear to kLastSunYear. `option` names the option in the message.
ParsedInstant parseInstant(std::string_view text, std::string_view option);

}  // namespace corvalen
