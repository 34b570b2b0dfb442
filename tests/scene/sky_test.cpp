// The sky for every time of day: colours, the sun or moon, and that every
// celestial number follows the width alone.
#include "print_draw_call.h"
#include "recorded_frame.h"

#include <gtest/gtest.h>

namespace corvalen::testing {
namespace {

constexpr ColorRef kCyan = 0xFFFF00;    // RGB(0, 255, 255)
constexpr ColorRef kYellow = 0x00FFFF;  // RGB(255, 255, 0)
constexpr ColorRef kBlack = 0;
constexpr ColorRef kPaleYellow = 0x80FFFF;  // RGB(255, 255, 128)
constexpr ColorRef kOrange = 0x0080FF;      // RGB(255, 128, 0)
constexpr ColorRef kGold = 0x00C0FF;        // RGB(255, 192, 0)

struct SkyCase {
    TimeOfDay time;
    float width, height;
    std::vector<DrawCall> sky;  // the calls after Interval and Cls
};

std::vector<SkyCase> skyCases()
{
    const std::vector<DrawCall> day = {backColor(kCyan), fillStyle(0), fillColor(kYellow),
                                       circle(167.2f, 41.8f, 25.08f, kYellow)};
    const std::vector<DrawCall> night = {
        backColor(kBlack),      fillStyle(0),
        fillColor(kPaleYellow), circle(167.2f, 41.8f, 20.9f, kPaleYellow),
        fillColor(kBlack),      circle(177.65f, 41.8f, 20.9f, kBlack)};
    const std::vector<DrawCall> evening = {backColor(kOrange), fillStyle(0), fillColor(kGold),
                                           circle(94.05f, 198.55f, 20.9f, kOrange)};
    return {
        {TimeOfDay::Day, 209, 200, day},
        {TimeOfDay::RandomDay, 209, 200, day},
        {TimeOfDay::Night, 209, 200, night},
        {TimeOfDay::RandomNight, 209, 200, night},
        {TimeOfDay::Evening, 209, 200, evening},
        // The height never matters: a much taller window draws the same sky.
        {TimeOfDay::Day, 209, 900, day},
        {TimeOfDay::Night, 209, 3, night},
        {TimeOfDay::Evening, 209, 50, evening},
        // A wide window puts the evening sun below the bottom edge.
        {TimeOfDay::Evening,
         1000,
         300,
         {backColor(kOrange), fillStyle(0), fillColor(kGold), circle(450, 950, 100, kOrange)}},
        // Zero width shrinks the sun and moon to a point at the left edge.
        {TimeOfDay::Day,
         0,
         200,
         {backColor(kCyan), fillStyle(0), fillColor(kYellow), circle(0, 0, 0, kYellow)}},
    };
}

class SkyTest : public ::testing::TestWithParam<SkyCase> {};

TEST_P(SkyTest, ClearsThenPaintsTheSkyForTheTimeOfDay)
{
    const SkyCase& c = GetParam();
    // Clear weather draws nothing, so the frame is the sky alone.
    const auto frame = recordFrame({WeatherKind::Clear, c.time}, c.width, c.height, {});
    std::vector<DrawCall> expected = {interval(10), cls()};
    expected.insert(expected.end(), c.sky.begin(), c.sky.end());
    EXPECT_EQ(frame.calls, expected);
    EXPECT_EQ(frame.draws, 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryTimeOfDay, SkyTest, ::testing::ValuesIn(skyCases()));

}  // namespace
}  // namespace corvalen::testing
