#pragma once

#include "geo_place.h"
#include "scene_state.h"
#include "wall_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvalen {

struct FrameOptions {
    bool trace = false;
    std::optional<std::string> pngPath;
    std::optional<WeatherKind> weather;
    std::optional<TimeOfDay> time;
    bool followSun = false;            // --time sun: the sun's time of day at --at
    std::optional<GeoPlace> location;  // --location, with --time sun
    std::optional<WallTime> at;        // --at, with --time sun
    float width = 209;
    float height = 200;
    int scale = 1;  // the picture's pixels per unit of the size, as on a scaled screen
    long long frames = 1;
    std::optional<std::uint64_t> seed;
    std::optional<std::string> randomsPath;
    bool help = false;
};

struct ParsedOptions {
    FrameOptions options;
    std::string error;  // empty when the command line was good
};

// Reads the arguments after the program name.
ParsedOptions parseFrameOptions(const std::vector<std::string>& args);

// The one usage line, and the usage with every option and its default for --help.
std::string frameUsage();
std::string frameHelp();

// The largest screen scale --scale takes.
inline constexpr int kMaxScale = 8;

// The largest side accepted: above 2^24 a float no longer holds every whole
// number, so random points could land on the far edge.
inline constexpr float kMaxSide = 16777216.0f;

std::optional<WeatherKind> parseWeather(const std::string& text);
std::optional<TimeOfDay> parseTime(const std::string& text);
// "WxH" with whole or decimal numbers, each from 0 to kMaxSide.
std::optional<std::pair<float, float>> parseSize(const std::string& text);

}  // namespace corvalen
