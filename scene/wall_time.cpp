/*
 * Parses an ISO 8601 date and time with its UTC offset into a WallTime. The helpers move the
 * cursor `at` only when they succeed, so each field is read where the last one ended. Every syntax
 * error gives one message with an example. A well-formed text that names no calendar day or time,
 * or a year outside kFirstSunYear to kLastSunYear, gets a message of its own.
 */
#include "wall_time.h"

namespace corvalen {

namespace {

// Reads exactly `count` digits at `at`, moving past them.
std::optional<int> digitsAt(std::string_view text, std::size_t& at, std::size_t count)
{
    // Checking the length first keeps the reads inside the text. On any failure `at` is left where
    // it was, because it only moves at the end.
    if (at + count > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return std::nullopt;
        // Callers ask for 2 or 4 digits, so value is at most 9999.
        value = value * 10 + (c - '0');
    }
    at += count;
    return value;
}

bool charAt(std::string_view text, std::size_t& at, char wanted)
{
    if (at >= text.size() || text[at] != wanted)
        return false;
    ++at;
    return true;
}

// The offset east of UTC in minutes: Z, +HH:MM, +HHMM or +HH (and with -),
// ending the text.
std::optional<int> offsetAt(std::string_view text, std::size_t at)
{
    // Z counts only as the text's last character; anything after it fails the final check below.
    if (at + 1 == text.size() && (text[at] == 'Z' || text[at] == 'z'))
        return 0;
    if (at >= text.size() || (text[at] != '+' && text[at] != '-'))
        return std::nullopt;
    const int sign = text[at++] == '-' ? -1 : 1;
    const auto hours = digitsAt(text, at, 2);
    if (!hours || *hours > 23)
        return std::nullopt;
    int minutes = 0;
    if (at < text.size()) {
        // The colon is optional, so +0230 and +02:30 both give 2 * 60 + 30 = 150 minutes.
        charAt(text, at, ':');
        const auto m = digitsAt(text, at, 2);
        if (!m || *m > 59)
            return std::nullopt;
        minutes = *m;
    }
    // Any text after the offset makes the instant invalid.
    if (at != text.size())
        return std::nullopt;
    return sign * (*hours * 60 + minutes);
}

}  // namespace

ParsedInstant parseInstant(std::string_view text, std::string_view option)
{
    using namespace std::chrono;
    ParsedInstant parsed;
    const std::string start = std::string(option) + " '" + std::string(text) + "' ";
    auto bad = [&] {
        parsed.error = start +
                       "is not an ISO 8601 date and time with Z or an offset, like "
                       "2026-06-21T19:30:00+02:00";
        return parsed;
    };

    std::size_t at = 0;
    const auto y = digitsAt(text, at, 4);
    if (!y || !charAt(text, at, '-'))
        return bad();
    const auto mo = digitsAt(text, at, 2);
    if (!mo || !charAt(text, at, '-'))
        return bad();
    const auto d = digitsAt(text, at, 2);
    if (!d || !(charAt(text, at, 'T') || charAt(text, at, 't')))
        return bad();
    const auto h = digitsAt(text, at, 2);
    if (!h || !charAt(text, at, ':'))
        return bad();
    const auto mi = digitsAt(text, at, 2);
    if (!mi)
        return bad();
    int s = 0;
    if (charAt(text, at, ':')) {
        const auto seconds = digitsAt(text, at, 2);
        if (!seconds)
            return bad();
        s = *seconds;
        // The fraction's digits are skipped and dropped, so 19:30:00.75 reads as 19:30:00. A dot
        // or comma with no digits after it is a syntax error.
        if (charAt(text, at, '.') || charAt(text, at, ',')) {
            const std::size_t first = at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9')
                ++at;
            if (at == first)
                return bad();
        }
    }
    const auto offset = offsetAt(text, at);
    if (!offset)
        return bad();

    const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)},
                              day{static_cast<unsigned>(*d)}};
    // Only syntax is checked above, so 2026-02-30 or 24:00 get this far and are refused here.
    if (!date.ok() || *h > 23 || *mi > 59 || s > 59) {
        parsed.error = start + "names no day or time of the calendar";
        return parsed;
    }
    // The year range is checked only after the text is known to be a real calendar moment.
    if (*y < kFirstSunYear || *y > kLastSunYear) {
        parsed.error = start + "is outside the years " + std::to_string(kFirstSunYear) + " to " +
                       std::to_string(kLastSunYear);
        return parsed;
    }
    // Subtracting the offset turns local time into UTC: 19:30 at +02:00 (120 minutes) is 17:30
    // UTC.
    parsed.instant = WallTime{sys_days{date}} + hours{*h} + minutes{*mi} + seconds{s} -
                     minutes{*offset};
    return parsed;
}

}  // namespace corvalen
