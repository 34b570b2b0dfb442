// What holds for any calls: drawing is the same wherever on an image it
// lands, an erase that waits for the next drawing leaves the pixels an
// erase at once would, and only 32-bit images are drawn on.
#include "call_script.h"
#include "frame_recording.h"
#include "frame_renderer.h"
#include "paint_frame.h"
#include "random_source.h"
#include "shape_images.h"

#include <gtest/gtest.h>

#include <random>

namespace corvalen {
namespace {

using testing::ScriptCall;

struct OffsetCase {
    qreal ratio;
    int width, height;  // pixels
    int dx, dy;         // pixels, whole units at the ratio
};

std::ostream& operator<<(std::ostream& os, const OffsetCase& c)
{
    return os << c.width << " x " << c.height << " moved by (" << c.dx << ", " << c.dy
              << ") at ratio " << c.ratio;
}

class OffsetImage : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(OffsetImage, TheSameCallsMovedByWholePixelsGiveTheSamePixels)
{
    const OffsetCase& c = GetParam();
    const float units = static_cast<float>(1 / c.ratio);
    std::mt19937 random(static_cast<unsigned>(c.width * 7 + c.dx));
    DiscStamps stamps;
    int compared = 0;
    for (int script = 0; script < 200; ++script) {
        std::vector<std::uint8_t> bytes(64 + random() % 256);
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(random());
        const std::vector<ScriptCall> calls =
            testing::ScriptReader(bytes, c.width * units, c.height * units).calls();
        if (!testing::movesExactly(calls))
            continue;
        const QImage small =
            testing::rasterImage(c.width, c.height, c.ratio, stamps,
                                 [&](DrawingSurface& s) { testing::play(calls, s); });
        const QImage large = testing::rasterImage(
            c.width + c.dx + 9, c.height + c.dy + 5, c.ratio, stamps,
            [&](DrawingSurface& s) { testing::play(calls, s, c.dx * units, c.dy * units); });
        ASSERT_EQ(small, large.copy(c.dx, c.dy, c.width, c.height).convertToFormat(small.format()))
            << "script " << script;
        ++compared;
    }
    EXPECT_GT(compared, 50);  // most scripts stay on the grid
}

// Moves of 15 and 30 pixels are whole numbers of units at each ratio.
INSTANTIATE_TEST_SUITE_P(EveryRatio, OffsetImage,
                         ::testing::Values(OffsetCase{1, 61, 47, 15, 30},
                                           OffsetCase{1.25, 50, 64, 30, 15},
                                           OffsetCase{1.5, 33, 90, 15, 15},
                                           OffsetCase{2, 80, 40, 30, 30}));

// A stamped disc whose centre lies half a stamp phase off, left of or above
// the image: moved onto the image by whole pixels it keeps its phase, so
// its pixels are the same (a half that rounds away from zero would not).
TEST(OffsetImage, ADiscHalfAPhaseOffOnTheNegativeSideMovesExactly)
{
    constexpr float kHalfPhase = 0.5f / DiscStamps::kPhases;
    DiscStamps stamps;
    for (const float centre : {-0.875f, -1 - kHalfPhase, -3 + kHalfPhase}) {
        auto draw = [&](float dx, float dy) {
            return [=](DrawingSurface& s) {
                s.setBackColor(rgb(0, 255, 255));
                s.setFillStyle(kFillSolid);
                s.setFillColor(rgb(255, 255, 0));
                s.circle(centre + dx, centre + dy, 16.8f, rgb(255, 255, 0));
            };
        };
        const QImage small = testing::rasterImage(40, 40, 1, stamps, draw(0, 0));
        const QImage large = testing::rasterImage(70, 70, 1, stamps, draw(30, 30));
        EXPECT_EQ(small, large.copy(30, 30, 40, 40)) << "centre " << centre;
    }
}

// A stamped disc wholly inside the image is copied without clipping; cut by
// the image's left edge it goes row by row through the clip. Both must give
// the same pixels where both lie on the image, down to the stamp's last row
// and column, at every radius and sub-pixel phase.
TEST(OffsetImage, AStampedDiscInsideTheImageEqualsOneCutByItsEdge)
{
    DiscStamps stamps;
    testing::FaultLog fault;
    constexpr int kShift = 58;
    for (float radius = 2.5f; radius <= 30.0f; radius += 0.875f) {
        for (int phaseX = 0; phaseX < DiscStamps::kPhases; ++phaseX) {
            for (int phaseY = 0; phaseY < DiscStamps::kPhases; ++phaseY) {
                const float x = 60.0f + static_cast<float>(phaseX) / DiscStamps::kPhases;
                const float y = 50.0f + static_cast<float>(phaseY) / DiscStamps::kPhases;
                auto draw = [&](float dx) {
                    return [=](DrawingSurface& s) {
                        s.setBackColor(rgb(0, 0, 0));
                        s.setFillStyle(kFillSolid);
                        s.setFillColor(rgb(255, 255, 255));
                        s.circle(x + dx, y, radius, rgb(255, 255, 255));
                    };
                };
                const QImage inside = testing::rasterImage(100, 100, 1, stamps, draw(0));
                const QImage cut = testing::rasterImage(100, 100, 1, stamps, draw(-kShift));
                const int width = 100 - kShift;
                if (inside.copy(kShift, 0, width, 100) != cut.copy(0, 0, width, 100))
                    fault("radius ", radius, " phase ", phaseX, ",", phaseY);
            }
        }
    }
    EXPECT_EQ(fault.count, 0) << fault.text.str();
}

// Erases at once, for comparison with the surface's own waiting erase.
class EraseAtOnce final : public DrawingSurface {
public:
    explicit EraseAtOnce(RasterSurface& target) : target_(target) {}
    void setBackColor(ColorRef c) override
    {
        target_.setBackColor(c);
        target_.finish();
    }
    void cls() override
    {
        target_.cls();
        target_.finish();
    }
    float scaleWidth() const override { return target_.scaleWidth(); }
    float scaleHeight() const override { return target_.scaleHeight(); }
    void setFillStyle(int style) override { target_.setFillStyle(style); }
    void setFillColor(ColorRef c) override { target_.setFillColor(c); }
    void circle(float x, float y, float r, ColorRef c) override { target_.circle(x, y, r, c); }
    void line(float x1, float y1, float x2, float y2, ColorRef c) override
    {
        target_.line(x1, y1, x2, y2, c);
    }

private:
    RasterSurface& target_;
};

TEST(WaitingErase, LeavesThePixelsOfAnEraseAtOnceForEveryWeatherAndTime)
{
    DefaultRandomSource random(5);
    DiscStamps stamps;
    FrameRecording frame;
    for (const qreal ratio : {1.0, 2.0}) {
        for (int w = 0; w < kWeatherKinds; ++w) {
            for (int t = 0; t < kTimesOfDay; ++t) {
                frame.beginFrame(209, 200);
                PaintFrame({static_cast<WeatherKind>(w), static_cast<TimeOfDay>(t)},
                           {frame, frame, random});
                const int pw = static_cast<int>(209 * ratio), ph = static_cast<int>(200 * ratio);
                const QImage waiting = testing::rasterImage(
                    pw, ph, ratio, stamps, [&](DrawingSurface& s) { frame.replay(s); });
                const QImage atOnce =
                    testing::rasterImage(pw, ph, ratio, stamps, [&](DrawingSurface& s) {
                        EraseAtOnce eraser(static_cast<RasterSurface&>(s));
                        frame.replay(eraser);
                    });
                EXPECT_EQ(waiting, atOnce)
                    << "weather " << w << " time " << t << " ratio " << ratio;
            }
        }
    }
}

TEST(WaitingErase, TheLastBackColourErasesAndEarlierDrawingIsGone)
{
    DiscStamps stamps;
    const QImage image = testing::rasterImage(10, 10, 1, stamps, [](DrawingSurface& s) {
        s.setFillStyle(kFillSolid);
        s.setFillColor(rgb(255, 0, 0));
        s.circle(5, 5, 3, rgb(255, 0, 0));
        s.cls();
        s.setBackColor(rgb(0, 0, 255));
        s.cls();
        s.setBackColor(rgb(0, 255, 0));
    });
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(0, 255, 0)) << x << ", " << y;
}

using RasterSurfaceDeathTest = ::testing::Test;

TEST_F(RasterSurfaceDeathTest, RefusesAnImageThatIsNot32Bit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DiscStamps stamps;
    QImage image(8, 8, QImage::Format_RGB16);
    EXPECT_DEATH(RasterSurface(image, stamps), "32-bit");
    QImage grey(8, 8, QImage::Format_Grayscale8);
    EXPECT_DEATH(RasterSurface(grey, stamps), "32-bit");
}

}  // namespace
}  // namespace corvalen
