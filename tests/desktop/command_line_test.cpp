// The command line: which mode each argument list asks for, the usage
// errors, and which window ids are taken.
#include "command_line.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace corvalen;

namespace {

// One row of the parse table: the arguments, then what the parse should give. The defaulted last
// two fields let most rows stop after the error; a default-constructed scene, like the one the
// test compares against, means no weather and no time were given.
struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    RunMode mode;
    // The window id text exactly as the parse kept it, compared as a string; it is an empty string
    // when no id was given.
    const char* windowId;
    const char* error;  // the start of the message; empty when none
    bool allMonitors = false;
    SceneChoice scene = {};
};

// GoogleTest prints a parameter in its failure messages through this overload, so a failing row
// shows its name instead of the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

// When a row expects an error, the test checks only the message, so the mode and id written in
// error rows are left unchecked. Options may come as "--opt value" or "--opt=value", and names
// match in any case. Whichever mode comes first is kept, and a second mode is an error. "--help"
// wins over any mode, and "--all-monitors" on its own means full screen.
const ParseCase kParseCases[] = {
    {"none", {}, RunMode::Window, "", ""},
    {"fullscreen", {"--fullscreen"}, RunMode::FullScreen, "", ""},
    {"root", {"--root"}, RunMode::Root, "", ""},
    {"window_id", {"--window-id", "0x2a"}, RunMode::WindowId, "0x2a", ""},
    {"window_id_with_equals", {"--window-id=42"}, RunMode::WindowId, "42", ""},
    // Checked once X is open, with status 1: the parse only keeps it.
    {"window_id_not_a_number", {"--window-id", "sky"}, RunMode::WindowId, "sky", ""},
    {"help", {"--help"}, RunMode::Help, "", ""},
    {"short_help", {"-h"}, RunMode::Help, "", ""},
    {"version", {"--version"}, RunMode::Version, "", ""},
    {"help_wins_over_a_mode", {"--root", "--help"}, RunMode::Help, "", ""},
    {"unknown_option", {"--bogus"}, RunMode::Window, "", "unknown argument '--bogus'"},
    {"unknown_after_mode", {"--root", "x"}, RunMode::Root, "", "unknown argument 'x'"},
    {"single_dash", {"-root"}, RunMode::Window, "", "unknown argument '-root'"},
    {"window_id_without_value",
     {"--window-id"},
     RunMode::WindowId,
     "",
     "--window-id needs a window id"},
    {"two_modes",
     {"--root", "--fullscreen"},
     RunMode::Root,
     "",
     "'--fullscreen' after another mode"},
    {"mode_twice",
     {"--fullscreen", "--fullscreen"},
     RunMode::FullScreen,
     "",
     "'--fullscreen' after another mode"},
    {"window_id_and_root",
     {"--window-id", "5", "--root"},
     RunMode::WindowId,
     "5",
     "'--root' after another mode"},
    {"wallpaper", {"--wallpaper"}, RunMode::Wallpaper, "", ""},
    {"wallpaper_and_root",
     {"--wallpaper", "--root"},
     RunMode::Wallpaper,
     "",
     "'--root' after another mode"},
    {"wallpaper_and_window_id",
     {"--wallpaper", "--window-id", "5"},
     RunMode::Wallpaper,
     "",
     "'--window-id' after another mode"},
    {"fullscreen_and_wallpaper",
     {"--fullscreen", "--wallpaper"},
     RunMode::FullScreen,
     "",
     "'--wallpaper' after another mode"},
    {"all_monitors_full_screen",
     {"--fullscreen", "--all-monitors"},
     RunMode::FullScreen,
     "",
     "",
     true},
    {"all_monitors_first", {"--all-monitors", "--fullscreen"}, RunMode::FullScreen, "", "", true},
    // Covering every monitor is full screen on each.
    {"all_monitors_alone", {"--all-monitors"}, RunMode::FullScreen, "", "", true},
    {"all_monitors_root", {"--root", "--all-monitors"}, RunMode::Root, "", "", true},
    {"all_monitors_wallpaper", {"--all-monitors", "--wallpaper"}, RunMode::Wallpaper, "", "", true},
    {"all_monitors_window_id",
     {"--all-monitors", "--window-id", "5"},
     RunMode::WindowId,
     "5",
     "--all-monitors cannot go with --window-id"},
    {"all_monitors_twice",
     {"--all-monitors", "--all-monitors"},
     RunMode::Window,
     "",
     "'--all-monitors' given twice"},
    {"weather_and_time",
     {"--weather", "clear", "--time", "night"},
     RunMode::Window,
     "",
     "",
     false,
     {WeatherKind::Clear, TimeOfDay::Night}},
    {"weather_and_time_with_equals_any_case",
     {"--root", "--time=Evening", "--weather=ARMAGEDDON"},
     RunMode::Root,
     "",
     "",
     false,
     {WeatherKind::Armageddon, TimeOfDay::Evening}},
    {"weather_and_time_as_numbers",
     {"--weather", "4", "--time", "3", "--wallpaper"},
     RunMode::Wallpaper,
     "",
     "",
     false,
     {WeatherKind::Cloudy, TimeOfDay::RandomDay}},
    {"weather_alone", {"--weather", "snow"}, RunMode::Window, "", "", false, {WeatherKind::Snow, {}}},
    {"time_alone", {"--time", "day"}, RunMode::Window, "", "", false, {{}, TimeOfDay::Day}},
    {"unknown_weather", {"--weather", "fog"}, RunMode::Window, "", "--weather 'fog' is not one of rain, snow"},
    {"unknown_time", {"--time=noon"}, RunMode::Window, "", "--time 'noon' is not one of day, night"},
    {"weather_number_too_big", {"--weather", "5"}, RunMode::Window, "", "--weather '5' is not one of"},
    {"weather_without_value", {"--fullscreen", "--weather"}, RunMode::FullScreen, "", "--weather needs a weather name"},
    {"time_without_value", {"--time"}, RunMode::Window, "", "--time needs a time of day"},
    {"weather_twice",
     {"--weather", "rain", "--weather", "snow"},
     RunMode::Window,
     "",
     "'--weather' given twice"},
    {"weather_glued", {"--weatherrain"}, RunMode::Window, "", "unknown argument '--weatherrain'"},
};

// The fixture is empty; it exists only so that TEST_P can take one ParseCase at a time.
class ParseCommandLine : public ::testing::TestWithParam<ParseCase> {};

// Each row of kParseCases runs here as its own test.
TEST_P(ParseCommandLine, GivesModeOrError)
{
    const ParseCase& c = GetParam();
    const CommandLine line = parseCommandLine(c.args);
    // rfind(prefix, 0) can only match at position 0, so this checks that the error starts with the
    // expected text. For example, "--weather '5' is not one of ..." starts with "--weather '5' is
    // not one of".
    EXPECT_EQ(line.error.rfind(c.error, 0), 0u) << line.error;
    // An empty prefix matches any message, so this line is what makes an empty expected error mean
    // that there must be no error at all.
    EXPECT_EQ(line.error.empty(), std::string(c.error).empty()) << line.error;
    // The parsed fields are checked only on success, because the rows do not pin them down once an
    // error has been reported.
    if (line.error.empty()) {
        EXPECT_EQ(line.mode, c.mode);
        EXPECT_EQ(line.windowId, c.windowId);
        EXPECT_EQ(line.allMonitors, c.allMonitors);
        EXPECT_EQ(line.scene.weather, c.scene.weather);
        EXPECT_EQ(line.scene.time, c.scene.time);
    }
}

// Each test takes its name from the row's name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ParseCommandLine, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One row of the schedule table: the options that follow the sun, set a place and an instant, and
// shuffle the scene on a timer.
struct ScheduleCase {
    const char* name;
    std::vector<std::string> args;
    const char* error;  // the start of the message; empty when none
    // True only when "--time sun" was given, in any case.
    bool followSun = false;
    // Set only by "--location"; latitude runs from -90 to 90 and longitude from -180 to 180, as
    // the error rows "91,0" and "0,181" show.
    std::optional<GeoPlace> location = {};
    long long at = 0;  // seconds since 1970, when --at is given
    // Zero when "--shuffle" is absent; a given value must be a whole number from 1 to 1440.
    int shuffleMinutes = 0;
};

void PrintTo(const ScheduleCase& c, std::ostream* out) { *out << c.name; }

// Three options depend on "--time sun": "--location" and "--at" are errors without it. The instant
// given to "--at" needs a UTC offset or Z and must name a real day. In sun_from_an_instant, 19:30
// at +02:00 is 17:30 UTC, which is 1782000000 (midnight) plus 63000 seconds, giving 1782063000.
const ScheduleCase kScheduleCases[] = {
    {"sun", {"--time", "sun"}, "", true},
    {"sun_any_case_with_a_weather", {"--wallpaper", "--time=SUN", "--weather", "clear"}, "", true},
    {"sun_at_a_place", {"--time", "sun", "--location", "-33.87,151.21"}, "", true,
     GeoPlace{-33.87, 151.21}},
    {"sun_from_an_instant",
     {"--root", "--time", "sun", "--at", "2026-06-21T19:30:00+02:00"},
     "",
     true,
     {},
     1782063000},
    {"shuffle", {"--shuffle", "30"}, "", false, {}, 0, 30},
    {"shuffle_bounds", {"--shuffle=1440", "--time", "sun"}, "", true, {}, 0, 1440},
    {"shuffle_one_minute", {"--shuffle", "1"}, "", false, {}, 0, 1},
    {"location_without_sun", {"--location", "1,2"}, "--location goes with --time sun"},
    {"location_with_a_time", {"--time", "day", "--location", "1,2"}, "--location goes with --time sun"},
    {"at_without_sun", {"--at", "2026-06-21T19:30:00Z"}, "--at goes with --time sun"},
    {"latitude_beyond", {"--time", "sun", "--location", "91,0"}, "--location '91,0': the latitude"},
    {"longitude_beyond", {"--time", "sun", "--location", "0,181"}, "--location '0,181': the longitude"},
    {"location_not_two_numbers", {"--time", "sun", "--location", "paris"}, "--location 'paris' is not LAT,LON"},
    {"location_without_value", {"--time", "sun", "--location"}, "--location needs LAT,LON"},
    {"location_twice",
     {"--time", "sun", "--location", "1,2", "--location", "1,2"},
     "'--location' given twice"},
    {"at_malformed", {"--time", "sun", "--at", "tomorrow"}, "--at 'tomorrow' is not an ISO 8601"},
    {"at_without_offset", {"--time", "sun", "--at", "2026-06-21T19:30:00"}, "--at '2026-06-21T19:30:00' is not an ISO 8601"},
    {"at_no_such_day", {"--time", "sun", "--at", "2026-02-30T12:00:00Z"}, "--at '2026-02-30T12:00:00Z' names no day"},
    {"at_without_value", {"--time", "sun", "--at"}, "--at needs a date and time"},
    {"shuffle_zero", {"--shuffle", "0"}, "--shuffle '0' is not a whole number of minutes from 1 to 1440"},
    {"shuffle_beyond_a_day", {"--shuffle", "1441"}, "--shuffle '1441' is not a whole number"},
    {"shuffle_negative", {"--shuffle", "-5"}, "--shuffle '-5' is not a whole number"},
    {"shuffle_fraction", {"--shuffle", "1.5"}, "--shuffle '1.5' is not a whole number"},
    {"shuffle_words", {"--shuffle", "often"}, "--shuffle 'often' is not a whole number"},
    {"shuffle_empty", {"--shuffle="}, "--shuffle '' is not a whole number"},
    {"shuffle_without_value", {"--shuffle"}, "--shuffle needs a number of minutes"},
    {"shuffle_twice", {"--shuffle", "5", "--shuffle", "6"}, "'--shuffle' given twice"},
    {"sun_unknown_time_lists_it", {"--time", "dusk"}, "--time 'dusk' is not one of day, night, evening, 0-4 or sun"},
};

// Same pattern as ParseCommandLine, run over kScheduleCases.
class ParseSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(ParseSchedule, GivesTheSunAndTheShuffleOrOneError)
{
    const ScheduleCase& c = GetParam();
    const CommandLine line = parseCommandLine(c.args);
    EXPECT_EQ(line.error.rfind(c.error, 0), 0u) << line.error;
    EXPECT_EQ(line.error.empty(), std::string(c.error).empty()) << line.error;
    // Every error must fit on a single line; an error with a newline fails even when its prefix
    // matches.
    EXPECT_EQ(line.error.find('\n'), std::string::npos);
    if (line.error.empty()) {
        EXPECT_EQ(line.followSun, c.followSun);
        EXPECT_FALSE(line.scene.time);  // the sun's is no time chosen at start
        EXPECT_EQ(line.location, c.location);
        // A zero in the table stands for "no --at", so an instant at exactly 1970 cannot be
        // written as a row.
        EXPECT_EQ(line.at.has_value(), c.at != 0);
        if (line.at) {
            // The raw tick count of the parsed instant is compared with the table value, which the
            // field comment gives in seconds since 1970.
            EXPECT_EQ(line.at->time_since_epoch().count(), c.at);
        }
        EXPECT_EQ(line.shuffleMinutes, c.shuffleMinutes);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseSchedule, ::testing::ValuesIn(kScheduleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The text to parse and the id it should yield, where nullopt means the text is rejected.
struct IdCase {
    const char* text;
    std::optional<std::uint32_t> id;
};

// Only plain decimal, or hex with 0x or 0X, is accepted, and the value must be from 1 to
// 0xffffffff. Signs, surrounding spaces, exponents, bare hex digits and zero are all refused.
TEST(ParseWindowId, TakesDecimalAndHexOnly)
{
    const IdCase cases[] = {
        {"42", 42u},
        {"0x2a", 42u},
        {"0X2A", 42u},
        {"0x1fffffff", 0x1fffffffu},
        {"4294967295", 4294967295u},
        {"0xffffffff", 4294967295u},
        {"4294967296", std::nullopt},  // beyond 32 bits
        {"0x100000000", std::nullopt},
        {"0", std::nullopt},  // None is no window
        {"0x0", std::nullopt},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"sky", std::nullopt},
        {"12a", std::nullopt},
        {"2a", std::nullopt},  // hex needs its 0x
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {"0x-5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1e3", std::nullopt},
    };
    // Each entry's text goes into the failure message, so a failing entry can be named even though
    // all entries share one test.
    for (const IdCase& c : cases)
        EXPECT_EQ(parseWindowId(c.text), c.id) << "'" << c.text << "'";
}

// Each string must appear word for word in the usage text, so the weather and time lines also fix
// their exact spacing and the order of their names.
TEST(Usage, NamesEveryMode)
{
    const std::string usage = usageText();
    for (const char* option :
         {"--fullscreen", "--root", "--window-id ID", "XSCREENSAVER_WINDOW", "F11", "Escape",
          "--help", "--version", "--wallpaper", "--all-monitors",
          "--weather NAME  start with this weather: rain|snow|clear|armageddon|cloudy|0-4",
          "--time NAME     start at this time of day: day|night|evening|0-4", "--time sun",
          "--location LAT,LON", "--at INSTANT", "--shuffle MINUTES"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
