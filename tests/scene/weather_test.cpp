// Each weather's calls, counts and order of random draws, driven by a
// scripted random source on a 200 x 100 surface (width and height differ, so
// a painter that reads the wrong one is caught).
#include "print_draw_call.h"
#include "recorded_frame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvalen::testing {
namespace {

constexpr float kW = 200;
constexpr float kH = 100;
constexpr ColorRef kBlue = 0xFF0000;
constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kRed = 0x0000FF;
constexpr ColorRef kBlack = 0;
constexpr float kTopValue = 0x1.fffffep-1f;  // the largest float below 1

// The weather's calls: everything after the day sky's four calls.
std::vector<DrawCall> weatherCalls(WeatherKind weather, std::vector<float> randoms)
{
    const auto frame = recordFrame({weather, TimeOfDay::Day}, kW, kH, std::move(randoms));
    EXPECT_EQ(frame.unused, 0u) << "the painter drew fewer random values than scripted";
    return {frame.calls.begin() + 6, frame.calls.end()};
}

// n random points, x then y, as the scripted values for them.
std::vector<float> points(int n, float x, float y)
{
    std::vector<float> values;
    for (int i = 0; i < n; ++i) {
        values.push_back(x);
        values.push_back(y);
    }
    return values;
}

std::vector<float> concat(std::vector<float> a, const std::vector<float>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct CountCase {
    WeatherKind weather;
    float countValue;
    int shapes;
    int drawsPerShape;
    int drawsAfter;  // the flame's one draw after the meteors
};

class WeatherCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(WeatherCountTest, DrawsTheCountFromItsFirstRandomValue)
{
    const CountCase& c = GetParam();
    std::vector<float> randoms = {c.countValue};
    randoms.resize(1 + c.shapes * c.drawsPerShape + c.drawsAfter, 0.5f);
    const auto calls = weatherCalls(c.weather, randoms);
    const bool rain = c.weather == WeatherKind::Rain;
    EXPECT_EQ(callsOf(calls, rain ? Op::Line : Op::Circle).size(),
              static_cast<std::size_t>(c.shapes));
    if (c.weather == WeatherKind::Armageddon) {
        EXPECT_EQ(callsOf(calls, Op::Line).size(), 4u);  // the flame
    }
}

INSTANTIATE_TEST_SUITE_P(Bounds, WeatherCountTest,
                         ::testing::Values(CountCase{WeatherKind::Rain, 0.0f, 15, 2, 0},
                                           CountCase{WeatherKind::Rain, 0.1f, 16, 2, 0},
                                           CountCase{WeatherKind::Rain, kTopValue, 24, 2, 0},
                                           CountCase{WeatherKind::Snow, 0.0f, 30, 2, 0},
                                           CountCase{WeatherKind::Snow, 0.05f, 31, 2, 0},
                                           CountCase{WeatherKind::Snow, kTopValue, 49, 2, 0},
                                           CountCase{WeatherKind::Armageddon, 0.0f, 0, 2, 1},
                                           CountCase{WeatherKind::Armageddon, 0.05f, 1, 2, 1},
                                           CountCase{WeatherKind::Armageddon, kTopValue, 19, 2,
                                                     1}));

TEST(RainTest, EachDropIsA45DegreeStrokeFromARandomWholePoint)
{
    // x from the first value of a pair, y from the second; the stroke's
    // offsets are 5 % of the width in both directions.
    const auto calls =
        weatherCalls(WeatherKind::Rain,
                     concat({0.0f}, concat({0.999f, 0.25f, 0.0f, 0.999f}, points(13, 0.5f, 0.5f))));
    ASSERT_EQ(calls.size(), 15u);
    EXPECT_EQ(calls[0], line(199, 25, 209, 35, kBlue));
    EXPECT_EQ(calls[1], line(0, 99, 10, 109, kBlue));
    EXPECT_EQ(calls[2], line(100, 50, 110, 60, kBlue));
}

TEST(SnowTest, EachFlakeSetsItsFillThenDrawsAWhiteDisc)
{
    const auto calls =
        weatherCalls(WeatherKind::Snow, concat({0.0f}, concat({0.3f, 0.7f}, points(29, 0, 0))));
    ASSERT_EQ(calls.size(), 90u);
    const std::vector<DrawCall> first = {calls.begin(), calls.begin() + 3};
    // 0.7f is a little below 0.7: the floor of the exact product is 69, where
    // a single-precision product would round up to 70 first.
    EXPECT_EQ(first,
              (std::vector<DrawCall>{fillStyle(0), fillColor(kWhite), circle(60, 69, 4, kWhite)}));
}

TEST(MeteorStormTest, MeteorsThenAFlameFromTheBottomEdge)
{
    const auto calls = weatherCalls(WeatherKind::Armageddon, {0.1f, 0.25f, 0.5f, 0.2f, 0.9f, 0.5f});
    const std::vector<DrawCall> expected = {fillStyle(0),
                                            fillColor(kRed),
                                            circle(50, 50, 3, kBlack),
                                            fillStyle(0),
                                            fillColor(kRed),
                                            circle(40, 89, 3, kBlack),  // 0.9f * 100 < 90
                                            line(100, 100, 90, 95, kRed),
                                            line(100, 100, 110, 95, kRed),
                                            line(100, 100, 96, 88, kRed),
                                            line(100, 100, 104, 88, kRed)};
    EXPECT_EQ(calls, expected);
}

TEST(MeteorStormTest, WithNoMeteorTheFlameStillRises)
{
    const auto calls = weatherCalls(WeatherKind::Armageddon, {0.0f, 0.0f});
    const std::vector<DrawCall> expected = {line(0, 100, -10, 95, kRed), line(0, 100, 10, 95, kRed),
                                            line(0, 100, -4, 88, kRed), line(0, 100, 4, 88, kRed)};
    EXPECT_EQ(calls, expected);
}

std::vector<float> cloudRandoms(float puffAngle, float r1, float r2)
{
    std::vector<float> values;
    for (int cloud = 0; cloud < 4; ++cloud) {
        values.insert(values.end(), {0.5f, 0.5f, 0.5f});  // centre (100, 50), size 5
        for (int puff = 0; puff < 100; ++puff)
            values.insert(values.end(), {puffAngle, r1, r2});
    }
    return values;
}

// Clouds whose centre and size all differ, to tell the draws apart.
std::vector<float> distinctCloudRandoms()
{
    std::vector<float> values;
    for (int cloud = 0; cloud < 4; ++cloud) {
        values.insert(values.end(), {0.3f, 0.75f, 0.2f});  // centre (60, 75), size 2
        for (int puff = 0; puff < 100; ++puff)
            values.insert(values.end(), {0.25f, 0.5f, 0.5f});
    }
    return values;
}

TEST(CloudsTest, FourCloudsOfAHundredPuffsAtTwentyFiveMilliseconds)
{
    const auto calls = weatherCalls(WeatherKind::Cloudy, cloudRandoms(0, 0, 0));
    ASSERT_EQ(calls.size(), 1u + 4 * 101);
    EXPECT_EQ(calls[0], interval(25));
    for (int cloud = 0; cloud < 4; ++cloud) {
        EXPECT_EQ(calls[1 + cloud * 101], fillColor(kWhite));
        // With both radius factors 0 every puff sits on the cloud's centre.
        EXPECT_EQ(calls[2 + cloud * 101], circle(100, 50, 8, kWhite));
    }
    // The fill style is left as the sky set it.
    EXPECT_TRUE(callsOf(calls, Op::FillStyle).empty());
}

TEST(CloudsTest, APuffTakesItsAngleThenItsTwoRadiusFactors)
{
    // Angle 0.25 of a turn: sin is 1 and cos about 0, so the puff moves left
    // by size * 5 * r1 = 5 * 5 * 0.4 and barely up.
    const auto calls = weatherCalls(WeatherKind::Cloudy, cloudRandoms(0.25f, 0.4f, 0.8f));
    const DrawCall puff = calls[2];
    EXPECT_EQ(puff.op, Op::Circle);
    EXPECT_NEAR(puff.x1, 90.0f, 1e-4);
    EXPECT_NEAR(puff.y1, 50.0f - std::cos(0.25 * 6.28319) * 12.0, 1e-5);
    EXPECT_EQ(puff.x2, 8.0f);

    // A quarter turn more: the puff moves down by size * 3 * r2.
    const auto down = weatherCalls(WeatherKind::Cloudy, cloudRandoms(0.5f, 0.4f, 0.8f));
    EXPECT_NEAR(down[2].x1, 100.0f, 1e-3);
    EXPECT_NEAR(down[2].y1, 62.0f, 1e-4);
}

TEST(CloudsTest, EachCloudTakesItsCentreXThenYThenItsSize)
{
    // With the angle at a quarter turn each puff sits size * 5 * r1 left of
    // the centre: 2 * 5 * 0.5 = 5. Taking the draws in another order moves it.
    const auto calls = weatherCalls(WeatherKind::Cloudy, distinctCloudRandoms());
    EXPECT_NEAR(calls[2].x1, 55.0f, 1e-4);
    EXPECT_NEAR(calls[2].y1, 75.0f, 1e-4);
}

TEST(IntervalTest, CloudyRunsAtTwentyFiveAndTheNextOtherWeatherRestoresTen)
{
    const auto cloudy =
        recordFrame({WeatherKind::Cloudy, TimeOfDay::Night}, kW, kH, cloudRandoms(0, 0, 0));
    EXPECT_EQ(callsOf(cloudy.calls, Op::Interval),
              (std::vector<DrawCall>{interval(10), interval(25)}));
    for (WeatherKind weather :
         {WeatherKind::Rain, WeatherKind::Snow, WeatherKind::Clear, WeatherKind::Armageddon}) {
        std::vector<float> randoms(200, 0.0f);
        ScriptedRandomSource random(randoms);
        FrameRecording recording;
        recording.beginFrame(kW, kH);
        PaintFrame({weather, TimeOfDay::Day}, {recording, recording, random});
        const std::vector<DrawCall> all(recording.calls().begin(), recording.calls().end());
        EXPECT_EQ(callsOf(all, Op::Interval), std::vector<DrawCall>{interval(10)});
    }
}

struct EmptySideCase {
    WeatherKind weather;
    float width, height;
};

class EmptySideTest : public ::testing::TestWithParam<EmptySideCase> {};

TEST_P(EmptySideTest, ShapesCollapseOntoTheEmptySideWithFiniteNumbers)
{
    const EmptySideCase& c = GetParam();
    const auto frame = recordFrame({c.weather, TimeOfDay::Night}, c.width, c.height,
                                   std::vector<float>(1300, 0.75f));
    constexpr std::size_t kNightSkyCalls = 8;
    ASSERT_GT(frame.calls.size(), kNightSkyCalls);
    for (std::size_t i = 0; i < frame.calls.size(); ++i) {
        const DrawCall& call = frame.calls[i];
        for (float v : {call.x1, call.y1, call.x2, call.y2})
            EXPECT_TRUE(std::isfinite(v));
        if (i < kNightSkyCalls || c.weather == WeatherKind::Cloudy)
            continue;
        if (call.op == Op::Circle) {
            if (c.width == 0) {
                EXPECT_EQ(call.x1, 0.0f);
            }
            if (c.height == 0) {
                EXPECT_EQ(call.y1, 0.0f);
            }
        }
        if (call.op == Op::Line && c.weather == WeatherKind::Armageddon) {
            EXPECT_EQ(call.y1, c.height);  // the flame stands on the bottom edge
        }
        if (call.op == Op::Line && c.weather == WeatherKind::Rain) {
            if (c.width == 0) {
                EXPECT_EQ(call, line(0, call.y1, 0, call.y1, kBlue));
            }
            if (c.height == 0) {
                EXPECT_EQ(call.y1, 0.0f);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ZeroWidthOrHeight, EmptySideTest,
                         ::testing::Values(EmptySideCase{WeatherKind::Rain, 0, 100},
                                           EmptySideCase{WeatherKind::Rain, 200, 0},
                                           EmptySideCase{WeatherKind::Snow, 0, 100},
                                           EmptySideCase{WeatherKind::Snow, 200, 0},
                                           EmptySideCase{WeatherKind::Armageddon, 0, 100},
                                           EmptySideCase{WeatherKind::Armageddon, 200, 0},
                                           EmptySideCase{WeatherKind::Cloudy, 0, 0}));

}  // namespace
}  // namespace corvalen::testing
