#pragma once

#include <cstdint>

namespace corvalen {

class RandomSource;

enum class WeatherKind : std::int16_t { Rain = 0, Snow = 1, Clear = 2, Armageddon = 3, Cloudy = 4 };

// The random pick draws from five values: 3 is painted as day and 4 as
// night, so day and night come up twice as often as evening.
enum class TimeOfDay : std::int16_t {
    Day = 0,
    Night = 1,
    Evening = 2,
    RandomDay = 3,
    RandomNight = 4
};

inline constexpr int kWeatherKinds = 5;
inline constexpr int kTimesOfDay = 5;

struct SceneState {
    WeatherKind weather = WeatherKind::Rain;
    TimeOfDay timeOfDay = TimeOfDay::Day;

    // The menu commands: each stores its value and does nothing else.
    void setWeather(WeatherKind kind) { weather = kind; }
    void setTimeOfDay(TimeOfDay time) { timeOfDay = time; }

    friend bool operator==(const SceneState&, const SceneState&) = default;
};

// Chooses the weather and then the time of day, one draw each.
void PickRandomScene(SceneState& state, RandomSource& random);

}  // namespace corvalen
