#pragma once

#include "scene_state.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace corvalen {

// The one table of weather and time names, for the program's and
// corvalen-frame's command lines: options are read with it, and the usage
// and the messages list from it.
template <typename Value>
struct SceneName {
    std::string_view name;
    Value value;
};

inline constexpr std::array<SceneName<WeatherKind>, kWeatherKinds> kWeatherNames{{
    {"rain", WeatherKind::Rain},
    {"snow", WeatherKind::Snow},
    {"clear", WeatherKind::Clear},
    {"armageddon", WeatherKind::Armageddon},
    {"cloudy", WeatherKind::Cloudy},
}};

// 3 and 4, the random pick's second day and night, have numbers only.
inline constexpr std::array<SceneName<TimeOfDay>, 3> kTimeNames{{
    {"day", TimeOfDay::Day},
    {"night", TimeOfDay::Night},
    {"evening", TimeOfDay::Evening},
}};

// The time of day that follows the sun, a name of its own beside the table's.
inline constexpr std::string_view kSunName = "sun";

namespace scene_names_detail {

inline bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

}  // namespace scene_names_detail

inline bool isSunName(std::string_view text)
{
    return scene_names_detail::sameIgnoringCase(text, kSunName);
}

// A name from the table in any letter case, or one digit from 0 to count - 1.
template <typename Value, std::size_t N>
std::optional<Value> valueNamed(const std::array<SceneName<Value>, N>& table, int count,
                                std::string_view text)
{
    for (const SceneName<Value>& entry : table)
        if (scene_names_detail::sameIgnoringCase(text, entry.name))
            return entry.value;
    if (text.size() == 1 && text[0] >= '0' && text[0] < '0' + count)
        return static_cast<Value>(text[0] - '0');
    return std::nullopt;
}

// "rain|snow|...|0-4" with the separator given.
template <typename Value, std::size_t N>
std::string namesOf(const std::array<SceneName<Value>, N>& table, int count,
                    std::string_view separator)
{
    std::string text;
    for (const SceneName<Value>& entry : table)
        text.append(entry.name).append(separator);
    return text + "0-" + std::to_string(count - 1);
}

// The scene asked for at start: what is not given is picked at random.
struct SceneChoice {
    std::optional<WeatherKind> weather;
    std::optional<TimeOfDay> time;

    // After the random pick, so a run draws the same random numbers whether
    // or not a choice is given.
    void applyTo(SceneState& scene) const
    {
        if (weather)
            scene.setWeather(*weather);
        if (time)
            scene.setTimeOfDay(*time);
    }
};

}  // namespace corvalen
