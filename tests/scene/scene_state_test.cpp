// The random pick of a scene and the default random generator.
#include "random_source.h"
#include "scene_state.h"
#include "scripted_random_source.h"

#include <gtest/gtest.h>

namespace corvalen {
namespace {

// Two scripted draws and the weather and time of day they should give.
struct PickCase {
    float weatherValue, timeValue;
    WeatherKind weather;
    TimeOfDay time;
};

class PickRandomSceneTest : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickRandomSceneTest, MapsTwoDrawsToWeatherThenTime)
{
    const PickCase& c = GetParam();
    // A third value is scripted, but the pick takes only two, which the draw count below confirms;
    // the starting scene is overwritten.
    ScriptedRandomSource random({c.weatherValue, c.timeValue, 0.5f});
    SceneState state{WeatherKind::Cloudy, TimeOfDay::Evening};
    PickRandomScene(state, random);
    EXPECT_EQ(state.weather, c.weather);
    EXPECT_EQ(state.timeOfDay, c.time);
    EXPECT_EQ(random.draws(), 2u);
}

constexpr float kTop = 0x1.fffffep-1f;  // the largest float below 1

// Each pair of values sits just below and exactly on a boundary and lands on opposite sides, so
// each band includes its lower end and excludes its upper. kTop checks that the largest possible
// draw still falls in the last band.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, PickRandomSceneTest,
    ::testing::Values(PickCase{0.0f, 0.0f, WeatherKind::Rain, TimeOfDay::Day},
                      PickCase{0.19999999f, 0.39999998f, WeatherKind::Rain, TimeOfDay::Night},
                      PickCase{0.2f, 0.4f, WeatherKind::Snow, TimeOfDay::Evening},
                      PickCase{0.5f, 0.6f, WeatherKind::Clear, TimeOfDay::RandomDay},
                      PickCase{0.6f, 0.79999995f, WeatherKind::Armageddon, TimeOfDay::RandomDay},
                      PickCase{0.8f, 0.8f, WeatherKind::Cloudy, TimeOfDay::RandomNight},
                      PickCase{kTop, kTop, WeatherKind::Cloudy, TimeOfDay::RandomNight},
                      // Weather is drawn first: swapped values give another scene.
                      PickCase{0.9f, 0.1f, WeatherKind::Cloudy, TimeOfDay::Day}));

TEST(SceneCommandsTest, ATimeCommandReplacesARandomOnlyValue)
{
    SceneState state{WeatherKind::Rain, TimeOfDay::RandomNight};
    // Setting one part replaces a random-only time of day and leaves the other part unchanged.
    state.setTimeOfDay(TimeOfDay::Evening);
    EXPECT_EQ(state, (SceneState{WeatherKind::Rain, TimeOfDay::Evening}));
    state.setWeather(WeatherKind::Armageddon);
    EXPECT_EQ(state, (SceneState{WeatherKind::Armageddon, TimeOfDay::Evening}));
}

TEST(DefaultRandomSourceTest, TheTopEndStaysBelowOne)
{
    // All bits set gives kTop rather than 1, and the top bit alone gives 0.5, so the value follows
    // the highest bits.
    EXPECT_EQ(unitFloatFromBits(0), 0.0f);
    EXPECT_EQ(unitFloatFromBits(~0ull), kTop);
    EXPECT_LT(unitFloatFromBits(~0ull), 1.0f);
    EXPECT_EQ(unitFloatFromBits(1ull << 63), 0.5f);
}

TEST(DefaultRandomSourceTest, ValuesAreUniformInTheUnitIntervalAndRepeatForASeed)
{
    // Two sources with one seed must match draw for draw; another seed must differ at least once.
    DefaultRandomSource a(42);
    DefaultRandomSource b(42);
    DefaultRandomSource other(43);
    int buckets[5] = {};
    bool differs = false;
    constexpr int kDraws = 50000;
    for (int i = 0; i < kDraws; ++i) {
        const float value = a.next();
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
        ASSERT_EQ(value, b.next());
        differs = differs || value != other.next();
        // For a value in [0, 1) this gives a bucket from 0 to 4.
        ++buckets[static_cast<int>(floorOfProduct(value, 5))];
    }
    EXPECT_TRUE(differs);
    for (int count : buckets)
        EXPECT_NEAR(count, kDraws / 5, kDraws / 50);  // 10 % of a fifth: many sigmas
}

TEST(DefaultRandomSourceTest, ClockSeedsDifferBetweenRuns)
{
    DefaultRandomSource first;
    first.seedFromClock();
    DefaultRandomSource second;
    // The clock must have moved on for the second seed to differ.
    const float a = first.next();
    float b = a;
    // Reseeds up to 100 times so a clock that has not yet moved does not fail the test.
    for (int attempt = 0; attempt < 100 && b == a; ++attempt) {
        second.seedFromClock();
        b = second.next();
    }
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace corvalen
