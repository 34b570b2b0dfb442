// The text of --location and --at: what is read, and what is refused with
// which message.
#include "geo_place.h"
#include "wall_time.h"

#include <gtest/gtest.h>

#include <ostream>

namespace corvalen {
namespace {

struct LocationCase {
    const char* text;
    std::optional<GeoPlace> place;
    const char* error;  // a part of the message; empty when read
};

// gtest prints a parameter through PrintTo; the quotes make an empty text show as ''.
void PrintTo(const LocationCase& c, std::ostream* out) { *out << "'" << c.text << "'"; }

class LocationTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(LocationTest, ReadsTwoDecimalNumbersWithinTheirRanges)
{
    const LocationCase& c = GetParam();
    const ParsedPlace parsed = parseLocation(c.text);
    EXPECT_EQ(parsed.place, c.place);
    // Checking only the first character tells a case expected to be read from one expected to be
    // refused.
    if (*c.error)
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    else
        EXPECT_EQ(parsed.error, "");
}

// The shared fragment for any text that is not two plain decimals split by one comma: an exponent,
// nan, inf, a doubled sign, a trailing dot, a second dot, a space, a third part or a missing side.
constexpr const char* kNotLatLon = "is not LAT,LON";

// The range ends are inclusive: 90 and −180 are read, while 90.5 and 180.01 are refused with the
// text quoted as given. A leading plus sign and whole numbers are accepted.
INSTANTIATE_TEST_SUITE_P(
    Texts, LocationTest,
    ::testing::Values(LocationCase{"48.86,2.35", GeoPlace{48.86, 2.35}, ""},
                      LocationCase{"-33.87,151.21", GeoPlace{-33.87, 151.21}, ""},
                      LocationCase{"+0.5,-78", GeoPlace{0.5, -78}, ""},
                      LocationCase{"90,180", GeoPlace{90, 180}, ""},
                      LocationCase{"-90,-180", GeoPlace{-90, -180}, ""},
                      LocationCase{"90.5,0", std::nullopt, "latitude '90.5' is outside -90 to 90"},
                      LocationCase{"-91,0", std::nullopt, "latitude '-91' is outside"},
                      LocationCase{"0,180.01", std::nullopt,
                                   "longitude '180.01' is outside -180 to 180"},
                      LocationCase{"0,-200", std::nullopt, "longitude '-200' is outside"},
                      LocationCase{"", std::nullopt, kNotLatLon},
                      LocationCase{"48.86", std::nullopt, kNotLatLon},
                      LocationCase{"48.86,", std::nullopt, kNotLatLon},
                      LocationCase{",2.35", std::nullopt, kNotLatLon},
                      LocationCase{"48.86,2.35,1", std::nullopt, kNotLatLon},
                      LocationCase{"48.86;2.35", std::nullopt, kNotLatLon},
                      LocationCase{"48.86, 2.35", std::nullopt, kNotLatLon},
                      LocationCase{"paris", std::nullopt, kNotLatLon},
                      LocationCase{"48N,2E", std::nullopt, kNotLatLon},
                      LocationCase{"1e1,2", std::nullopt, kNotLatLon},
                      LocationCase{"nan,2", std::nullopt, kNotLatLon},
                      LocationCase{"inf,2", std::nullopt, kNotLatLon},
                      LocationCase{"--5,2", std::nullopt, kNotLatLon},
                      LocationCase{"5.,2", std::nullopt, kNotLatLon},
                      LocationCase{"1.2.3,2", std::nullopt, kNotLatLon}));

struct InstantCase {
    const char* text;
    long long unixSeconds;  // when read
    const char* error;      // a part of the message; empty when read
};

void PrintTo(const InstantCase& c, std::ostream* out) { *out << "'" << c.text << "'"; }

class InstantTest : public ::testing::TestWithParam<InstantCase> {};

TEST_P(InstantTest, ReadsIso8601WithItsOffset)
{
    const InstantCase& c = GetParam();
    // The second argument names the option; refused texts must begin their message with it.
    const ParsedInstant parsed = parseInstant(c.text, "--at");
    if (*c.error) {
        EXPECT_FALSE(parsed.instant);
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        // rfind starting at position 0 can only match at the start, so this checks that the
        // message begins with "--at '".
        EXPECT_EQ(parsed.error.rfind("--at '", 0), 0u) << parsed.error;
    } else {
        ASSERT_TRUE(parsed.instant) << parsed.error;
        // The count is seconds since the Unix epoch.
        EXPECT_EQ(parsed.instant->time_since_epoch().count(), c.unixSeconds);
    }
}

// kNotIso covers a text of the wrong shape; kNoDay covers a well-shaped text whose fields name no
// real day or time.
constexpr const char* kNotIso = "is not an ISO 8601 date and time";
constexpr const char* kNoDay = "names no day or time";
constexpr long long k20260621T1730Z = 1782063000;  // `date -d 2026-06-21T17:30:00Z +%s`

// Every accepted form reduces to one UTC moment: 19:30 at +02:00 is 17:30, 12:00 at −05:30 is
// 17:30, and midnight at +06:30 is 17:30 on the day before. Offsets may be written +hh:mm, +hhmm
// or +hh; a lowercase t and z are accepted, and a fraction of a second is dropped, not rounded up.
// A missing offset, a space for T, a one-digit month, offsets +2, +24:00 or +02:60, hour 24,
// minute or second 60, month 13, a leap day in a common year and a 31st in a 30-day month are
// refused. Years are limited to 1900 through 2100.
INSTANTIATE_TEST_SUITE_P(
    Texts, InstantTest,
    ::testing::Values(InstantCase{"2026-06-21T17:30:00Z", k20260621T1730Z, ""},
                      InstantCase{"2026-06-21T19:30:00+02:00", k20260621T1730Z, ""},
                      InstantCase{"2026-06-21T19:30:00+0200", k20260621T1730Z, ""},
                      InstantCase{"2026-06-21T19:30+02", k20260621T1730Z, ""},
                      InstantCase{"2026-06-21T12:00:00-05:30", k20260621T1730Z, ""},
                      InstantCase{"2026-06-21t17:30:00.999z", k20260621T1730Z, ""},
                      InstantCase{"2026-06-22T00:00:00+06:30", k20260621T1730Z, ""},
                      InstantCase{"1900-01-01T00:00:00Z", -2208988800, ""},
                      InstantCase{"2100-12-31T23:59:59Z", 4133980799, ""},
                      InstantCase{"2024-02-29T00:00:00Z", 1709164800, ""},
                      InstantCase{"2026-06-21T17:30:00", 0, kNotIso},
                      InstantCase{"2026-06-21 17:30:00Z", 0, kNotIso},
                      InstantCase{"2026-06-21", 0, kNotIso},
                      InstantCase{"", 0, kNotIso},
                      InstantCase{"now", 0, kNotIso},
                      InstantCase{"2026-6-21T17:30:00Z", 0, kNotIso},
                      InstantCase{"2026-06-21T17:30:00+2", 0, kNotIso},
                      InstantCase{"2026-06-21T17:30:00+24:00", 0, kNotIso},
                      InstantCase{"2026-06-21T17:30:00+02:60", 0, kNotIso},
                      InstantCase{"2026-06-21T17:30:00Zulu", 0, kNotIso},
                      InstantCase{"2026-06-21T17:30:00.Z", 0, kNotIso},
                      InstantCase{"2026-13-01T00:00:00Z", 0, kNoDay},
                      InstantCase{"2026-02-29T00:00:00Z", 0, kNoDay},
                      InstantCase{"2026-04-31T00:00:00Z", 0, kNoDay},
                      InstantCase{"2026-06-21T24:00:00Z", 0, kNoDay},
                      InstantCase{"2026-06-21T17:60:00Z", 0, kNoDay},
                      InstantCase{"2026-06-21T17:30:60Z", 0, kNoDay},
                      InstantCase{"1899-12-31T23:59:59Z", 0, "outside the years 1900 to 2100"},
                      InstantCase{"2101-01-01T00:00:00Z", 0, "outside the years 1900 to 2100"}));

}  // namespace
}  // namespace corvalen
