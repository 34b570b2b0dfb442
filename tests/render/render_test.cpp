// The fast renderer against plain antialiased QPainter drawing of the same
// recorded frames, and what it draws for the cases QPainter leaves open.
#include "frame_recording.h"
#include "frame_renderer.h"
#include "paint_frame.h"
#include "painter_surface.h"
#include "random_source.h"
#include "raster_surface.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace corvalen {
namespace {

QImage blankImage(int width, int height, qreal ratio)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    return image;
}

QImage plainRendering(const FrameRecording& frame, int width, int height, qreal ratio)
{
    QImage image = blankImage(width, height, ratio);
    QPainter painter(&image);
    PainterSurface surface(painter, image.deviceIndependentSize());
    frame.replay(surface);
    return image;
}

QImage fastRendering(const FrameRecording& frame, int width, int height, qreal ratio)
{
    QImage image = blankImage(width, height, ratio);
    FrameRenderer().render(frame, image);
    return image;
}

// A pixel differs noticeably when a channel is off by more than a quarter.
bool differsNoticeably(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) > 64 || std::abs(qGreen(a) - qGreen(b)) > 64 ||
           std::abs(qBlue(a) - qBlue(b)) > 64;
}

// How many pixels moving every shape by half a pixel could change. Each edge
// of a disc sweeps a band half a pixel wide, about half its length in
// pixels; a disc has two edges (the outline's outer edge and its inner edge
// against the fill). A line one pixel wide is all edge: half a pixel moves
// every pixel it touches, two for each step along its longer axis plus its
// two square ends.
double halfPixelBudget(const FrameRecording& frame, qreal ratio)
{
    double pixels = 0;
    for (const DrawCall& call : frame.calls()) {
        if (call.op == DrawCall::Op::Circle) {
            const double r = std::abs(call.x2) * ratio;
            pixels +=
                0.5 * 2 * std::numbers::pi * ((r + 0.5 * ratio) + std::max(0.0, r - 0.5 * ratio));
        } else if (call.op == DrawCall::Op::Line) {
            const double steps =
                std::max(std::abs(call.x2 - call.x1), std::abs(call.y2 - call.y1)) * ratio;
            pixels += 2 * (steps + 2 * ratio);
        }
    }
    return pixels;
}

struct SceneCase {
    WeatherKind weather;
    TimeOfDay time;
    int width, height;
    qreal ratio;
};

std::vector<SceneCase> everyScene()
{
    std::vector<SceneCase> cases;
    for (int w = 0; w < kWeatherKinds; ++w)
        for (int t = 0; t < kTimesOfDay; ++t)
            cases.push_back({static_cast<WeatherKind>(w), static_cast<TimeOfDay>(t), 209, 200, 1});
    // Large frames: hundreds of flakes and puffs, most on the stamped path.
    cases.push_back({WeatherKind::Snow, TimeOfDay::Day, 1280, 720, 1});
    cases.push_back({WeatherKind::Cloudy, TimeOfDay::Night, 1280, 720, 1});
    for (int w = 0; w < kWeatherKinds; ++w) {
        cases.push_back({static_cast<WeatherKind>(w), TimeOfDay::Night, 640, 360, 1});
        cases.push_back({static_cast<WeatherKind>(w), TimeOfDay::Evening, 209, 200, 2});
    }
    return cases;
}

class SameAsPlainPainting : public ::testing::TestWithParam<SceneCase> {};

TEST_P(SameAsPlainPainting, DiffersOnlyWhereHalfAPixelOfDisplacementWould)
{
    const SceneCase& c = GetParam();
    DefaultRandomSource random(static_cast<std::uint64_t>(c.width) * 31 +
                               static_cast<std::uint64_t>(c.weather) * 7 +
                               static_cast<std::uint64_t>(c.time));
    FrameRecording frame;
    frame.beginFrame(static_cast<float>(c.width), static_cast<float>(c.height));
    PaintFrame({c.weather, c.time}, {frame, frame, random});

    const int pw = static_cast<int>(c.width * c.ratio), ph = static_cast<int>(c.height * c.ratio);
    const QImage plain = plainRendering(frame, pw, ph, c.ratio);
    const QImage fast = fastRendering(frame, pw, ph, c.ratio);
    long long differing = 0;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            differing += differsNoticeably(plain.pixel(x, y), fast.pixel(x, y));

    const double budget = halfPixelBudget(frame, c.ratio);
    EXPECT_LE(static_cast<double>(differing), budget)
        << differing << " of " << pw * ph << " pixels differ; half a pixel allows " << budget;
}

INSTANTIATE_TEST_SUITE_P(EveryWeatherAndTime, SameAsPlainPainting,
                         ::testing::ValuesIn(everyScene()));

class ErasesEverything : public ::testing::TestWithParam<SceneCase> {};

TEST_P(ErasesEverything, NothingOfThePreviousFrameSurvives)
{
    // Magenta never appears in a frame, nor in a blend of two of its colours
    // (red meteors and blue rain never share one).
    const SceneCase& c = GetParam();
    DefaultRandomSource random(11);
    FrameRecording frame;
    frame.beginFrame(static_cast<float>(c.width), static_cast<float>(c.height));
    PaintFrame({c.weather, c.time}, {frame, frame, random});
    const int pw = static_cast<int>(c.width * c.ratio), ph = static_cast<int>(c.height * c.ratio);
    QImage image = blankImage(pw, ph, c.ratio);
    image.fill(qRgb(255, 0, 255));
    FrameRenderer().render(frame, image);
    long long stale = 0;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            const QRgb p = image.pixel(x, y);
            stale += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) > 200;
        }
    EXPECT_EQ(stale, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryWeatherAndTime, ErasesEverything, ::testing::ValuesIn(everyScene()));

TEST(RasterSurfaceTest, ARadiusZeroCircleIsADotOneUnitAcross)
{
    QImage image = blankImage(20, 20, 1);
    DiscStamps stamps;
    RasterSurface surface(image, stamps);
    surface.setFillStyle(kFillSolid);
    surface.setFillColor(rgb(0, 0, 255));
    surface.circle(10.5f, 10.5f, 0, rgb(255, 0, 0));  // on a pixel's centre
    int touched = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            touched += image.pixel(x, y) != qRgb(0, 0, 0);
    EXPECT_EQ(touched, 1);
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 0, 0));  // the outline's colour, no fill

    // On a pixel corner the dot spreads over the four pixels around it.
    image.fill(Qt::black);
    surface.circle(5, 5, 0, rgb(255, 0, 0));
    for (QPoint p : {QPoint(4, 4), QPoint(5, 4), QPoint(4, 5), QPoint(5, 5)}) {
        EXPECT_GT(qRed(image.pixel(p)), 40);
        EXPECT_LT(qRed(image.pixel(p)), 128);
    }
}

TEST(RasterSurfaceTest, HighDpiDrawsAtDevicePixelsWithoutUpscaling)
{
    // At a ratio of 2 a circle of radius 10 units is 20 pixels, and its
    // antialiased edge is no wider than at a ratio of 1.
    QImage image = blankImage(200, 200, 2);
    DiscStamps stamps;
    RasterSurface surface(image, stamps);
    EXPECT_EQ(surface.scaleWidth(), 100.0f);
    surface.setFillStyle(kFillSolid);
    surface.setFillColor(rgb(255, 255, 255));
    surface.circle(50, 50, 10, rgb(255, 255, 255));
    EXPECT_EQ(image.pixel(100 + 19, 100), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(100 + 22, 100), qRgb(0, 0, 0));
    int partial = 0;
    for (int x = 100; x < 130; ++x) {
        const int v = qRed(image.pixel(x, 100));
        partial += v > 0 && v < 255;
    }
    EXPECT_LE(partial, 2);
}

TEST(RasterSurfaceTest, AnEraseUsesTheBackColourThenInForce)
{
    QImage image = blankImage(8, 8, 1);
    DiscStamps stamps;
    RasterSurface surface(image, stamps);
    surface.setBackColor(rgb(0, 255, 255));
    surface.cls();
    surface.finish();
    EXPECT_EQ(image.pixel(3, 3), qRgb(0, 255, 255));

    // A new erase followed by a new background: the last one shows.
    surface.setFillStyle(kFillSolid);
    surface.circle(4, 4, 2, rgb(255, 0, 0));
    surface.cls();
    surface.setBackColor(rgb(255, 128, 0));
    surface.finish();
    EXPECT_EQ(image.pixel(4, 4), qRgb(255, 128, 0));
}

TEST(RasterSurfaceTest, ShapesFarOutsideOrHugeAreClippedWithoutFault)
{
    QImage image = blankImage(16, 16, 1);
    DiscStamps stamps;
    RasterSurface surface(image, stamps);
    surface.setFillStyle(kFillSolid);
    surface.setFillColor(rgb(255, 255, 255));
    surface.circle(-1e7f, 5, 3, rgb(255, 255, 255));
    surface.circle(8, 8, 1e9f, rgb(255, 255, 255));
    surface.circle(8, 8, std::nanf(""), rgb(255, 255, 255));
    surface.line(-1e6f, -1e6f, 1e6f, 1e6f, rgb(255, 0, 0));
    surface.line(3, 20, 3, 20, rgb(255, 0, 0));
    // The huge circle is skipped; the long diagonal crosses the image.
    EXPECT_EQ(image.pixel(0, 15), qRgb(0, 0, 0));
    EXPECT_GT(qRed(image.pixel(8, 8)), 128);
}

}  // namespace
}  // namespace corvalen
