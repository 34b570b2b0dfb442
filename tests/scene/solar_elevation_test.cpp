// The sun's elevation and the time of day it gives, against figures from an
// independent ephemeris: PyEphem 4.1.4 (libastro, VSOP87; Debian's
// python3-ephem), the Sun's topocentric altitude with refraction off
// (pressure 0) at sea level. Its crossings of 3 and -6 degrees were found
// with the same ephemeris by halving a minute down to under a second.
#include "solar_elevation.h"
#include "sun_time.h"
#include "wall_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace corvalen {
namespace {

// The program promises 0.05 degrees; the equations reach about 0.01, and a
// tighter bound catches more of the slips that stay within the promise.
constexpr double kTolerance = 0.02;  // degrees

constexpr GeoPlace kParis{48.8566, 2.3522};
constexpr GeoPlace kSydney{-33.8688, 151.2093};
constexpr GeoPlace kQuito{-0.1807, -78.4678};
constexpr GeoPlace kHonolulu{21.3069, -157.8583};
constexpr GeoPlace kTromso{69.6492, 18.9553};
constexpr GeoPlace kMcMurdo{-77.8463, 166.6682};
constexpr GeoPlace kBuenosAires{-34.6037, -58.3816};
constexpr GeoPlace kSingapore{1.3521, 103.8198};
constexpr GeoPlace kReykjavik{64.1466, -21.9426};
constexpr GeoPlace kLongyearbyen{78.2232, 15.6267};

WallTime at(const char* iso)
{
    const ParsedInstant parsed = parseInstant(iso, "--at");
    EXPECT_TRUE(parsed.instant) << iso << ": " << parsed.error;
    return parsed.instant.value_or(WallTime{});
}

struct ElevationCase {
    const char* name;
    GeoPlace place;
    const char* instant;
    double degrees;  // the ephemeris's
    TimeOfDay time;
};

void PrintTo(const ElevationCase& c, std::ostream* out) { *out << c.name << " " << c.instant; }

constexpr TimeOfDay kDay = TimeOfDay::Day;
constexpr TimeOfDay kEvening = TimeOfDay::Evening;
constexpr TimeOfDay kNight = TimeOfDay::Night;

const ElevationCase kElevations[] = {
    // Northern mid-latitudes through the seasons, and the table's first years.
    {"paris_summer_noon", kParis, "2026-06-21T12:00:00Z", 64.5361, kDay},
    {"paris_winter_morning", kParis, "2026-12-21T08:30:00Z", 5.2395, kDay},
    {"paris_equinox_dusk", kParis, "2026-03-20T18:10:00Z", -1.9413, kEvening},
    {"paris_1900", kParis, "1900-03-01T10:00:00Z", 27.3545, kDay},
    // The southern hemisphere, east and west, and the table's last years.
    {"sydney_winter_noon", kSydney, "2026-06-21T02:00:00Z", 32.6867, kDay},
    {"sydney_summer_dawn", kSydney, "2026-12-21T20:00:00Z", 14.0979, kDay},
    {"sydney_2100", kSydney, "2100-12-31T23:00:00Z", 49.6820, kDay},
    {"buenos_aires_autumn", kBuenosAires, "2026-04-10T13:00:00Z", 30.6273, kDay},
    // The tropics: the sun nearly overhead, and a short twilight.
    {"quito_equinox_noon", kQuito, "2026-09-23T17:00:00Z", 88.4545, kDay},
    {"quito_equinox_dusk", kQuito, "2026-03-20T23:30:00Z", -2.2112, kEvening},
    {"quito_1987", kQuito, "1987-05-05T16:20:00Z", 69.3803, kDay},
    {"honolulu_solstice_noon", kHonolulu, "2026-06-21T22:30:00Z", 87.7340, kDay},
    {"honolulu_winter_night", kHonolulu, "2025-01-15T05:00:00Z", -11.7361, kNight},
    {"singapore_noon", kSingapore, "2026-08-05T04:45:00Z", 73.1466, kDay},
    // Beyond the polar circles: midnight sun, polar night, its noon twilight.
    {"tromso_midnight_sun", kTromso, "2026-06-21T23:00:00Z", 3.1171, kDay},
    {"tromso_polar_noon", kTromso, "2026-12-21T11:00:00Z", -3.1435, kEvening},
    {"tromso_polar_midnight", kTromso, "2026-12-21T23:00:00Z", -43.7160, kNight},
    {"mcmurdo_summer", kMcMurdo, "2026-12-21T12:00:00Z", 11.5635, kDay},
    {"mcmurdo_winter", kMcMurdo, "2026-06-21T00:30:00Z", -11.3535, kNight},
    {"reykjavik_autumn_dusk", kReykjavik, "2026-10-01T19:30:00Z", -4.4654, kEvening},
    {"longyearbyen_february", kLongyearbyen, "2026-02-15T11:00:00Z", -0.8317, kEvening},
    {"longyearbyen_1955_midnight", kLongyearbyen, "1955-07-01T00:00:00Z", 11.7607, kDay},
    // Three minutes either side of a crossing of 3 or -6 degrees.
    {"paris_dusk_3_before", kParis, "2026-06-21T19:26:08Z", 3.4170, kDay},
    {"paris_dusk_3_after", kParis, "2026-06-21T19:32:08Z", 2.5899, kEvening},
    {"paris_dusk_6_before", kParis, "2026-06-21T20:37:31Z", -5.6585, kEvening},
    {"paris_dusk_6_after", kParis, "2026-06-21T20:43:31Z", -6.3349, kNight},
    {"sydney_dusk_3_before", kSydney, "2026-12-21T08:41:30Z", 3.5611, kDay},
    {"sydney_dusk_3_after", kSydney, "2026-12-21T08:47:30Z", 2.4458, kEvening},
    {"sydney_dusk_6_before", kSydney, "2026-12-21T09:31:34Z", -5.4793, kEvening},
    {"sydney_dusk_6_after", kSydney, "2026-12-21T09:37:34Z", -6.5173, kNight},
    {"quito_dawn_6_before", kQuito, "2026-09-23T10:39:16Z", -6.7509, kNight},
    {"quito_dawn_6_after", kQuito, "2026-09-23T10:45:16Z", -5.2506, kEvening},
    {"quito_dawn_3_before", kQuito, "2026-09-23T11:15:15Z", 2.2470, kEvening},
    {"quito_dawn_3_after", kQuito, "2026-09-23T11:21:15Z", 3.7474, kDay},
    {"tromso_dawn_3_before", kTromso, "2026-03-01T06:56:02Z", 2.7755, kEvening},
    {"tromso_dawn_3_after", kTromso, "2026-03-01T07:02:02Z", 3.2227, kDay},
    {"buenos_aires_dawn_3_before", kBuenosAires, "2026-07-01T11:19:37Z", 2.4685, kEvening},
    {"buenos_aires_dawn_3_after", kBuenosAires, "2026-07-01T11:25:37Z", 3.5282, kDay},
    {"honolulu_dusk_6_before", kHonolulu, "2026-06-21T05:37:56Z", -5.3809, kEvening},
    {"honolulu_dusk_6_after", kHonolulu, "2026-06-21T05:43:56Z", -6.6140, kNight},
};

class SolarElevationTest : public ::testing::TestWithParam<ElevationCase> {};

TEST_P(SolarElevationTest, MatchesTheEphemerisAndGivesItsTimeOfDay)
{
    const ElevationCase& c = GetParam();
    const WallTime when = at(c.instant);
    const double degrees = solarElevationDegrees(c.place, when);
    EXPECT_NEAR(degrees, c.degrees, kTolerance);
    EXPECT_EQ(sunTimeOfDay(c.place, when), c.time) << "elevation " << degrees;
}

INSTANTIATE_TEST_SUITE_P(Ephemeris, SolarElevationTest, ::testing::ValuesIn(kElevations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SolarElevationTest, LargestDifferenceFromTheEphemeris)
{
    // Recorded with the test's output, for the notes on accuracy.
    double largest = 0;
    const char* where = "";
    for (const ElevationCase& c : kElevations) {
        const double off = std::fabs(solarElevationDegrees(c.place, at(c.instant)) - c.degrees);
        if (off > largest) {
            largest = off;
            where = c.name;
        }
    }
    RecordProperty("largest_difference_degrees", std::to_string(largest));
    std::printf("largest difference from the ephemeris: %.4f degrees (%s)\n", largest, where);
    EXPECT_LE(largest, kTolerance);
}

struct ThresholdCase {
    double degrees;
    TimeOfDay time;
};

class ThresholdTest : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(ThresholdTest, DayFromThreeUpNightBelowSixDown)
{
    EXPECT_EQ(timeOfDayAtElevation(GetParam().degrees), GetParam().time);
}

INSTANTIATE_TEST_SUITE_P(Edges, ThresholdTest,
                         ::testing::Values(ThresholdCase{90.0, kDay}, ThresholdCase{3.0, kDay},
                                           ThresholdCase{2.999, kEvening},
                                           ThresholdCase{0.0, kEvening},
                                           ThresholdCase{-6.0, kEvening},
                                           ThresholdCase{-6.001, kNight},
                                           ThresholdCase{-90.0, kNight}));

struct CrossingCase {
    const char* name;
    GeoPlace place;
    const char* from;
    const char* crossing;  // the ephemeris's, to the second
    TimeOfDay before, after;
};

void PrintTo(const CrossingCase& c, std::ostream* out) { *out << c.name; }

const CrossingCase kCrossings[] = {
    {"paris_dusk_day_to_evening", kParis, "2026-06-21T19:20:00Z", "2026-06-21T19:29:09Z", kDay,
     kEvening},
    {"paris_dusk_evening_to_night", kParis, "2026-06-21T19:40:00Z", "2026-06-21T20:40:32Z",
     kEvening, kNight},
    {"sydney_dusk_day_to_evening", kSydney, "2026-12-21T02:00:00Z", "2026-12-21T08:44:31Z", kDay,
     kEvening},
    {"sydney_dusk_evening_to_night", kSydney, "2026-12-21T09:00:00Z", "2026-12-21T09:34:34Z",
     kEvening, kNight},
    {"quito_dawn_night_to_evening", kQuito, "2026-09-23T04:00:00Z", "2026-09-23T10:42:16Z", kNight,
     kEvening},
    {"quito_dawn_evening_to_day", kQuito, "2026-09-23T11:00:00Z", "2026-09-23T11:18:16Z",
     kEvening, kDay},
    {"tromso_dawn_evening_to_day", kTromso, "2026-03-01T06:30:00Z", "2026-03-01T06:59:02Z",
     kEvening, kDay},
    {"buenos_aires_dawn_evening_to_day", kBuenosAires, "2026-07-01T11:00:00Z",
     "2026-07-01T11:22:37Z", kEvening, kDay},
    {"honolulu_dusk_evening_to_night", kHonolulu, "2026-06-21T05:00:00Z", "2026-06-21T05:40:56Z",
     kEvening, kNight},
};

class NextSunTurnTest : public ::testing::TestWithParam<CrossingCase> {};

TEST_P(NextSunTurnTest, FindsTheEphemerisCrossing)
{
    const CrossingCase& c = GetParam();
    const SunTurn turn = nextSunTurn(c.place, at(c.from));
    EXPECT_EQ(turn.now, c.before);
    ASSERT_TRUE(turn.changes);
    // 0.05 degrees is at most 25 seconds of the sun's climb at these places.
    EXPECT_LE(std::chrono::abs(turn.next - at(c.crossing)), std::chrono::seconds{25});
    // The first second of the new time of day: the second before is the old.
    EXPECT_EQ(sunTimeOfDay(c.place, turn.next), c.after);
    EXPECT_EQ(sunTimeOfDay(c.place, turn.next - std::chrono::seconds{1}), c.before);
}

INSTANTIATE_TEST_SUITE_P(Ephemeris, NextSunTurnTest, ::testing::ValuesIn(kCrossings),
                         [](const auto& info) { return std::string(info.param.name); });

struct PolarCase {
    const char* name;
    GeoPlace place;
    const char* from;
    TimeOfDay time;
};

void PrintTo(const PolarCase& c, std::ostream* out) { *out << c.name; }

class PolarTest : public ::testing::TestWithParam<PolarCase> {};

TEST_P(PolarTest, NoCrossingForADayMeansLookingAgainInADay)
{
    // Midnight sun and polar night (the ephemeris: Tromso's sun stays above
    // 3.08 degrees all through 21 June, Longyearbyen's below -11.6 all through 21
    // December, McMurdo's above 11.2).
    const PolarCase& c = GetParam();
    const SunTurn turn = nextSunTurn(c.place, at(c.from));
    EXPECT_EQ(turn.now, c.time);
    EXPECT_FALSE(turn.changes);
    EXPECT_EQ(turn.next, at(c.from) + kLongestSunWait);
}

INSTANTIATE_TEST_SUITE_P(
    Ephemeris, PolarTest,
    ::testing::Values(PolarCase{"tromso_midnight_sun", kTromso, "2026-06-21T00:00:00Z", kDay},
                      PolarCase{"longyearbyen_polar_night", kLongyearbyen, "2026-12-21T00:00:00Z",
                                kNight},
                      PolarCase{"mcmurdo_midnight_sun", kMcMurdo, "2026-12-21T00:00:00Z", kDay}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvalen
