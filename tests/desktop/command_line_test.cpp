// The command line: which mode each argument list asks for, the usage
// errors, and which window ids are taken.
#include "command_line.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace corvalen;

namespace {

struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    RunMode mode;
    const char* windowId;
    const char* error;  // the start of the message; empty when none
    bool allMonitors = false;
    SceneChoice scene = {};
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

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

class ParseCommandLine : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLine, GivesModeOrError)
{
    const ParseCase& c = GetParam();
    const CommandLine line = parseCommandLine(c.args);
    EXPECT_EQ(line.error.rfind(c.error, 0), 0u) << line.error;
    EXPECT_EQ(line.error.empty(), std::string(c.error).empty()) << line.error;
    if (line.error.empty()) {
        EXPECT_EQ(line.mode, c.mode);
        EXPECT_EQ(line.windowId, c.windowId);
        EXPECT_EQ(line.allMonitors, c.allMonitors);
        EXPECT_EQ(line.scene.weather, c.scene.weather);
        EXPECT_EQ(line.scene.time, c.scene.time);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseCommandLine, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct IdCase {
    const char* text;
    std::optional<std::uint32_t> id;
};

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
    for (const IdCase& c : cases)
        EXPECT_EQ(parseWindowId(c.text), c.id) << "'" << c.text << "'";
}

TEST(Usage, NamesEveryMode)
{
    const std::string usage = usageText();
    for (const char* option :
         {"--fullscreen", "--root", "--window-id ID", "XSCREENSAVER_WINDOW", "F11", "Escape",
          "--help", "--version", "--wallpaper", "--all-monitors",
          "--weather NAME  start with this weather: rain|snow|clear|armageddon|cloudy|0-4",
          "--time NAME     start at this time of day: day|night|evening|0-4"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
