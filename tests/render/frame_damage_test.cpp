// Repainting only the area a frame changes, over the previous frame's
// picture, gives exactly the picture of a whole repaint: for every weather
// and time, over many frames, at pixel ratios 1, 1.25, 1.5 and 2, with shapes
// that cross the edges, and across a resize and a partial repaint between
// ticks. A line's bands cover every pixel it draws.
#include "frame_damage.h"
#include "frame_recording.h"
#include "frame_renderer.h"
#include "paint_frame.h"
#include "random_source.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include <algorithm>
#include <array>
#include <random>

namespace corvalen {
namespace {

// The window as the view keeps it: an image repainted only where a frame
// changes, beside a reference repainted whole every frame.
class DamagedWindow {
public:
    // rectCost: what the presenter pays for each rectangle of the changed area.
    DamagedWindow(QSize units, double ratio, qint64 rectCost = kRectCost) : damage_(rectCost)
    {
        resize(units, ratio);
    }

    // A resize between ticks: Qt repaints the whole window with the frame
    // already recorded, at the new size.
    void resize(QSize units, double ratio)
    {
        ratio_ = ratio;
        const QSize pixels = (QSizeF(units) * ratio).toSize();
        image_ = QImage(pixels, QImage::Format_RGB32);
        image_.fill(0xFFFF00FFu);  // what a fresh buffer may hold
        image_.setDevicePixelRatio(ratio);
        if (!frame_.calls().empty()) {
            renderer_.render(frame_, image_, image_.rect(), start_);
            damage_.shown(pixels, ratio);
        }
    }

    // An expose of part of the window between ticks.
    void expose(const QRect& pixels)
    {
        renderer_.render(frame_, image_, pixels, start_);
        damage_.partlyShown(image_.size(), ratio_);
    }

    FrameRecording& recording() { return frame_; }

    // The tick's frame is in the recording: repaint what it changes.
    void showFrame()
    {
        start_ = end_;
        end_ = FrameRenderer::stateAfter(frame_, start_);
        damage_.setFrame(frame_, image_.size(), ratio_);
        // In one pass, as the presenters do; the changed area's rectangles do not overlap.
        renderer_.render(frame_, image_, damage_.changed(), start_, true);
        damage_.shown(image_.size(), ratio_);
    }

    // A tick whose repaint is overtaken: only part of the window gets the
    // frame (an expose) before the next tick comes.
    void showFramePartly(const QRect& pixels)
    {
        start_ = end_;
        end_ = FrameRenderer::stateAfter(frame_, start_);
        damage_.setFrame(frame_, image_.size(), ratio_);
        renderer_.render(frame_, image_, pixels, start_);
        damage_.partlyShown(image_.size(), ratio_);
    }

    // The changed area of the last frame, in pixels.
    qint64 changedPixels() const
    {
        qint64 sum = 0;
        for (const QRect& r : damage_.changed())
            sum += static_cast<qint64>(r.width()) * r.height();
        return sum;
    }
    std::size_t changedRects() const { return damage_.changed().size(); }

    const QImage& image() const { return image_; }

    // The same frame repainted whole from a fresh buffer.
    QImage wholeRepaint()
    {
        QImage whole(image_.size(), QImage::Format_RGB32);
        whole.fill(0xFF00FF00u);
        whole.setDevicePixelRatio(ratio_);
        reference_.render(frame_, whole, whole.rect(), start_);
        return whole;
    }

private:
    FrameRecording frame_;
    FrameRenderer renderer_;
    FrameRenderer reference_;
    FrameDamage damage_;
    RasterSurface::State start_, end_;
    QImage image_;
    double ratio_ = 1;
};

// The first pixel where two images differ, for the failure message.
std::string firstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "none";
}

struct Case {
    WeatherKind weather;
    TimeOfDay time;
    double ratio;
};

std::vector<Case> everyCase()
{
    std::vector<Case> cases;
    for (double ratio : {1.0, 1.25, 1.5, 2.0})
        for (int w = 0; w < kWeatherKinds; ++w)
            for (int t = 0; t < 3; ++t)
                cases.push_back({static_cast<WeatherKind>(w), static_cast<TimeOfDay>(t), ratio});
    return cases;
}

class DamagedRepaint : public ::testing::TestWithParam<Case> {};

TEST_P(DamagedRepaint, EqualsAWholeRepaintFrameAfterFrame)
{
    const auto [weather, time, ratio] = GetParam();
    const SceneState scene{weather, time};
    DefaultRandomSource random(7);
    QSize units(209, 200);
    DamagedWindow window(units, ratio);
    for (int tick = 0; tick < 60; ++tick) {
        if (tick == 25) {
            units = QSize(150, 260);  // narrower and taller between ticks
            window.resize(units, ratio);
            ASSERT_EQ(window.image(), window.wholeRepaint()) << "after the resize";
        }
        if (tick == 40)  // an expose of a corner between ticks
            window.expose(QRect(0, 0, 37, 41));
        FrameRecording& frame = window.recording();
        frame.beginFrame(static_cast<float>(units.width()), static_cast<float>(units.height()));
        PaintFrame(scene, {frame, frame, random});
        if (tick == 45 || tick == 46) {
            // Two frames overtaken, each shown only in part; the next must
            // still clear both.
            window.showFramePartly(QRect(QPoint(0, 0), window.image().size() / 2));
            continue;
        }
        window.showFrame();
        const QImage whole = window.wholeRepaint();
        ASSERT_EQ(window.image(), whole) << "tick " << tick << ": first difference at "
                                         << firstDifference(window.image(), whole);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWeatherTimeAndRatio, DamagedRepaint,
                         ::testing::ValuesIn(everyCase()));

// A window large enough to be drawn a strip of rows at a time, with
// hundreds of rectangles a frame: a request each, or entries of one clip list.
struct LargeCase {
    WeatherKind weather;
    qint64 rectCost;
};

class LargeDamagedRepaint : public ::testing::TestWithParam<LargeCase> {};

TEST_P(LargeDamagedRepaint, EqualsAWholeRepaintFrameAfterFrame)
{
    const auto [weather, rectCost] = GetParam();
    const SceneState scene{weather, TimeOfDay::Night};
    DefaultRandomSource random(17);
    const QSize units(1920, 1200);
    DamagedWindow window(units, 1, rectCost);
    std::size_t mostRects = 0;
    for (int tick = 0; tick < 8; ++tick) {
        FrameRecording& frame = window.recording();
        frame.beginFrame(static_cast<float>(units.width()), static_cast<float>(units.height()));
        PaintFrame(scene, {frame, frame, random});
        window.showFrame();
        mostRects = std::max(mostRects, window.changedRects());
        const QImage whole = window.wholeRepaint();
        ASSERT_EQ(window.image(), whole) << "tick " << tick << ": first difference at "
                                         << firstDifference(window.image(), whole);
    }
    EXPECT_GT(mostRects, 10u) << "the frames changed too little to test anything";
}

INSTANTIATE_TEST_SUITE_P(
    WeathersAndRectCosts, LargeDamagedRepaint,
    ::testing::Values(LargeCase{WeatherKind::Snow, kRectCost},
                      LargeCase{WeatherKind::Snow, kClippedRectCost},
                      LargeCase{WeatherKind::Rain, kClippedRectCost},
                      LargeCase{WeatherKind::Cloudy, kClippedRectCost}));

// Random circles and lines, many across the edges and corners, on a
// background that changes now and then, with rectangles as dear as a
// request and as cheap as an entry in a clip list.
class DamagedRepaintEdges : public ::testing::TestWithParam<qint64> {};

TEST_P(DamagedRepaintEdges, ShapesAcrossTheEdgesRepaintExactly)
{
    for (double ratio : {1.0, 1.25, 1.5, 2.0}) {
        const QSize units(120, 90);
        DamagedWindow window(units, ratio, GetParam());
        std::mt19937 random(11);
        auto coordinate = [&](float extent) {
            return std::uniform_real_distribution<float>(-25.0f, extent + 25.0f)(random);
        };
        auto radius = [&] { return std::uniform_real_distribution<float>(0.0f, 30.0f)(random); };
        for (int tick = 0; tick < 300; ++tick) {
            FrameRecording& frame = window.recording();
            frame.beginFrame(120, 90);
            frame.cls();
            frame.setBackColor(tick % 50 < 45 ? rgb(0, 0, 40) : rgb(0, 255, 255));
            const int shapes = static_cast<int>(random() % 12);
            for (int i = 0; i < shapes; ++i) {
                const ColorRef colour = rgb(static_cast<int>(random() % 256), 200, 100);
                switch (random() % 3) {
                case 0:
                    frame.setFillStyle(kFillSolid);
                    frame.setFillColor(colour);
                    frame.circle(coordinate(120), coordinate(90), radius(), colour);
                    break;
                case 1:
                    frame.setFillStyle(1);
                    frame.circle(coordinate(120), coordinate(90), radius(), colour);
                    break;
                default:
                    if (random() % 5 == 0) {  // a dot: a line of no length
                        const float x = coordinate(120), y = coordinate(90);
                        frame.line(x, y, x, y, colour);
                    } else if (random() % 9 == 0) {  // far off, across the window
                        frame.line(-3e5f, coordinate(90), 4e5f, coordinate(90), colour);
                    } else {
                        frame.line(coordinate(120), coordinate(90), coordinate(120), coordinate(90),
                                   colour);
                    }
                    break;
                }
            }
            window.showFrame();
            const QImage whole = window.wholeRepaint();
            ASSERT_EQ(window.image(), whole)
                << "ratio " << ratio << " tick " << tick << ": first difference at "
                << firstDifference(window.image(), whole);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RectCosts, DamagedRepaintEdges,
                         ::testing::Values(kRectCost, kClippedRectCost));

struct LineCase {
    const char* name;
    float x1, y1, x2, y2;  // in units of a 160 x 120 window
};

const LineCase kLines[] = {
    {"45 degrees, long", 10, 10, 110, 110},
    {"45 degrees, up and left", 140, 100, 40, 0},
    {"steep", 30, 5, 50, 115},
    {"shallow", 5, 30, 155, 60},
    {"nearly level", 5, 60, 155, 62},
    {"across the left and top edges", -40, 50, 60, -30},
    {"across the right and bottom edges", 100, 60, 200, 170},
    {"through the window from far off", -3000, -2500, 3160, 2620},
    {"huge and negative", -7e6f, 3e6f, 7e6f, -3e6f},
    {"no length", 80.3f, 40.6f, 80.3f, 40.6f},
    {"no length on the edge", 0, 120, 0, 120},
    {"wholly outside", -50, -50, -10, -5},
};

class LineCover : public ::testing::TestWithParam<double> {};

// Every pixel a line changes lies in its cover, which stays inside the window.
TEST_P(LineCover, CoversEveryPixelTheLineChanges)
{
    const double ratio = GetParam();
    const QSize units(160, 120);
    const QSize pixels = (QSizeF(units) * ratio).toSize();
    const QRect window(QPoint(0, 0), pixels);
    for (const LineCase& c : kLines) {
        FrameRecording frame;
        frame.beginFrame(160, 120);
        frame.setBackColor(rgb(0, 0, 0));
        frame.line(c.x1, c.y1, c.x2, c.y2, rgb(255, 255, 255));
        QImage image(pixels, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        FrameRenderer().render(frame, image);
        std::array<QRect, kMaxShapeRects> cover;
        const int count =
            shapeCover(frame.calls().back(), static_cast<float>(ratio), window, cover);
        QRegion covered;
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(window.contains(cover[static_cast<std::size_t>(i)])) << c.name;
            covered += cover[static_cast<std::size_t>(i)];
        }
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                if (image.pixel(x, y) != qRgb(0, 0, 0)) {
                    ASSERT_TRUE(covered.contains(QPoint(x, y)))
                        << c.name << ", ratio " << ratio << ": pixel (" << x << ", " << y
                        << ") drawn but not covered";
                }
    }
}

// A long slanted stroke is sent as bands, not as its box.
TEST_P(LineCover, ALongSlantedStrokeCoversFarLessThanItsBox)
{
    const double ratio = GetParam();
    const QRect window(0, 0, static_cast<int>(1920 * ratio), static_cast<int>(1080 * ratio));
    DrawCall line;
    line.op = DrawCall::Op::Line;
    line.x1 = 300, line.y1 = 200, line.x2 = 400, line.y2 = 300;  // a 1920-wide window's raindrop
    std::array<QRect, kMaxShapeRects> cover;
    const int count = shapeCover(line, static_cast<float>(ratio), window, cover);
    qint64 sum = 0;
    for (int i = 0; i < count; ++i)
        sum += static_cast<qint64>(cover[static_cast<std::size_t>(i)].width()) *
               cover[static_cast<std::size_t>(i)].height();
    const QRect box = shapePixels(line, static_cast<float>(ratio), window);
    EXPECT_GT(count, 1);
    EXPECT_LT(sum, static_cast<qint64>(box.width()) * box.height() / 2);
}

INSTANTIATE_TEST_SUITE_P(Ratios, LineCover, ::testing::Values(1.0, 1.25, 1.5, 2.0));

// Every pixel a disc changes, filled or as an outline, at any sub-pixel
// centre and across the edges, lies in its cover; a large one's bands cover
// less than its box.
class DiscCover : public ::testing::TestWithParam<double> {};

TEST_P(DiscCover, CoversEveryPixelTheDiscChanges)
{
    const double ratio = GetParam();
    const QSize units(200, 160);
    const QSize pixels = (QSizeF(units) * ratio).toSize();
    const QRect window(QPoint(0, 0), pixels);
    std::mt19937 random(23);
    auto uniform = [&](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    for (int i = 0; i < 60; ++i) {
        const float radius = i % 3 == 0 ? uniform(0, 5) : uniform(20, 75);
        const float x = uniform(-30, 230), y = uniform(-30, 190);
        const bool filled = i % 2 == 0;
        FrameRecording frame;
        frame.beginFrame(200, 160);
        frame.setBackColor(rgb(0, 0, 0));
        frame.setFillStyle(filled ? kFillSolid : 1);
        frame.setFillColor(rgb(255, 255, 255));
        frame.circle(x, y, radius, rgb(255, 255, 255));
        QImage image(pixels, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        FrameRenderer().render(frame, image);
        for (const qint64 cost : {kRectCost, kClippedRectCost}) {
            std::array<QRect, kMaxShapeRects> cover;
            const int count =
                shapeCover(frame.calls().back(), static_cast<float>(ratio), window, cover, cost);
            QRegion covered;
            for (int k = 0; k < count; ++k) {
                EXPECT_TRUE(window.contains(cover[static_cast<std::size_t>(k)]));
                covered += cover[static_cast<std::size_t>(k)];
            }
            for (int py = 0; py < pixels.height(); ++py)
                for (int px = 0; px < pixels.width(); ++px)
                    if (image.pixel(px, py) != qRgb(0, 0, 0)) {
                        ASSERT_TRUE(covered.contains(QPoint(px, py)))
                            << "disc " << i << " at (" << x << ", " << y << ") radius " << radius
                            << ", ratio " << ratio << ", rectangle cost " << cost << ": pixel ("
                            << px << ", " << py << ") drawn but not covered";
                    }
        }
    }
}

TEST_P(DiscCover, ALargeDiscCoversLessThanItsBox)
{
    const double ratio = GetParam();
    const QRect window(0, 0, static_cast<int>(3840 * ratio), static_cast<int>(2160 * ratio));
    DrawCall flake;
    flake.op = DrawCall::Op::Circle;
    flake.x1 = 1000, flake.y1 = 700, flake.x2 = 76.8f;  // a 3840-wide window's snowflake
    std::array<QRect, kMaxShapeRects> cover;
    const int count =
        shapeCover(flake, static_cast<float>(ratio), window, cover, kClippedRectCost);
    qint64 sum = 0;
    for (int i = 0; i < count; ++i)
        sum += static_cast<qint64>(cover[static_cast<std::size_t>(i)].width()) *
               cover[static_cast<std::size_t>(i)].height();
    const QRect box = shapePixels(flake, static_cast<float>(ratio), window);
    EXPECT_GT(count, 1);
    EXPECT_LT(sum, static_cast<qint64>(box.width()) * box.height() * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Ratios, DiscCover, ::testing::Values(1.0, 1.25, 1.5, 2.0));

qint64 changedAfterTwoFrames(SceneState scene, QSize units, double ratio)
{
    DefaultRandomSource random(3);
    DamagedWindow window(units, ratio);
    for (int tick = 0; tick < 2; ++tick) {
        FrameRecording& frame = window.recording();
        frame.beginFrame(static_cast<float>(units.width()), static_cast<float>(units.height()));
        PaintFrame(scene, {frame, frame, random});
        window.showFrame();
    }
    return window.changedPixels();
}

TEST(FrameDamageTest, AClearSkyChangesNothingAfterItsFirstFrame)
{
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(changedAfterTwoFrames({WeatherKind::Clear, static_cast<TimeOfDay>(t)},
                                        QSize(1920, 1080), 1),
                  0)
            << "time " << t;
}

TEST(FrameDamageTest, CloudsChangeOnlyPartOfALargeWindow)
{
    const qint64 whole = 1920LL * 1080;
    const qint64 changed =
        changedAfterTwoFrames({WeatherKind::Cloudy, TimeOfDay::Day}, QSize(1920, 1080), 1);
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, whole / 2);
}

TEST(FrameDamageTest, ANewSkyColourSizeOrRatioChangesTheWholeWindow)
{
    FrameRecording frame;
    auto clearSky = [&](TimeOfDay time) {
        DefaultRandomSource random(1);
        frame.beginFrame(100, 80);
        PaintFrame({WeatherKind::Clear, time}, {frame, frame, random});
    };
    FrameDamage damage;
    auto changedIsWhole = [&](QSize pixels, double ratio) {
        damage.setFrame(frame, pixels, ratio);
        const bool whole =
            damage.changed().size() == 1 && damage.changed()[0] == QRect(QPoint(0, 0), pixels);
        damage.shown(pixels, ratio);
        return whole;
    };
    clearSky(TimeOfDay::Day);
    EXPECT_TRUE(changedIsWhole({100, 80}, 1)) << "the first frame";
    EXPECT_FALSE(changedIsWhole({100, 80}, 1)) << "the same frame again";
    clearSky(TimeOfDay::Night);
    EXPECT_TRUE(changedIsWhole({100, 80}, 1)) << "a new sky colour";
    EXPECT_TRUE(changedIsWhole({101, 80}, 1)) << "a new size";
    EXPECT_TRUE(changedIsWhole({202, 160}, 2)) << "a new pixel ratio";
    damage.forget();
    EXPECT_TRUE(changedIsWhole({202, 160}, 2)) << "after forgetting what is on screen";
    frame.beginFrame(100, 80);  // a frame that erases nothing
    frame.circle(10, 10, 3, rgb(1, 2, 3));
    EXPECT_TRUE(changedIsWhole({202, 160}, 2)) << "a frame without an erase";
}

TEST(FrameDamageTest, TheSameShapesInOtherColoursAreAChange)
{
    struct Colours {
        ColorRef outline, fill;
        int fillStyle;
    };
    const Colours cases[] = {{rgb(9, 9, 9), rgb(7, 7, 7), kFillSolid},
                             {rgb(9, 9, 8), rgb(7, 7, 7), kFillSolid},
                             {rgb(9, 9, 8), rgb(7, 7, 6), kFillSolid},
                             {rgb(9, 9, 8), rgb(7, 7, 6), 1}};
    FrameDamage damage;
    FrameRecording frame;
    for (const Colours& c : cases) {
        frame.beginFrame(100, 80);
        frame.setBackColor(rgb(0, 0, 0));
        frame.setFillStyle(c.fillStyle);
        frame.setFillColor(c.fill);
        frame.circle(50, 40, 10, c.outline);
        frame.line(1, 2, 30, 40, c.outline);
        damage.setFrame(frame, {100, 80}, 1);
        EXPECT_FALSE(damage.changed().empty());
        damage.shown({100, 80}, 1);
    }
    damage.setFrame(frame, {100, 80}, 1);
    EXPECT_TRUE(damage.changed().empty()) << "the last frame again";
}

TEST(DamageRectsTest, StaysWithinCapacityAndCoversEveryRectangle)
{
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        DamageRects rects;
        std::vector<QRect> added;
        // Every tenth round fills the set past its capacity.
        const int count = static_cast<int>(random() % (round % 10 == 0 ? 3 * DamageRects::kCapacity : 40));
        for (int i = 0; i < count; ++i) {
            const QRect r(static_cast<int>(random() % 2000), static_cast<int>(random() % 1100),
                          static_cast<int>(random() % 90), static_cast<int>(random() % 90));
            rects.add(r);
            added.push_back(r);
        }
        ASSERT_LE(rects.rects().size(), static_cast<std::size_t>(DamageRects::kCapacity));
        for (const QRect& r : added) {
            if (r.isEmpty())
                continue;
            QRegion left(r);
            for (const QRect& kept : rects.rects())
                left -= kept;
            ASSERT_TRUE(left.isEmpty()) << "round " << round << " lost part of a rectangle";
        }
        for (std::size_t i = 0; i < rects.rects().size(); ++i)
            for (std::size_t j = i + 1; j < rects.rects().size(); ++j)
                ASSERT_FALSE(rects.rects()[i].intersects(rects.rects()[j])) << "overlap";
    }
}

// Rectangles or the whole window: whichever costs less to present, a
// rectangle costing its pixels and a request's (or clip entry's) own cost.
TEST(WholeWindowDecisionTest, TheWholeWindowWhenItCostsNoMore)
{
    const QSize window(100, 100);  // 10,000 pixels, plus 100 as one rectangle
    struct Case {
        const char* name;
        std::vector<QRect> rects;
        bool whole;
    };
    const Case cases[] = {
        {"nothing", {}, false},
        {"one rectangle, almost the window", {QRect(0, 0, 100, 99)}, false},
        {"the window itself", {QRect(0, 0, 100, 100)}, true},
        {"three costing exactly the window: 9,800 + 3 x 100",
         {QRect(0, 0, 100, 50), QRect(0, 50, 100, 47), QRect(0, 97, 100, 1)},
         true},
        {"three costing a pixel less",
         {QRect(0, 0, 100, 50), QRect(0, 50, 100, 47), QRect(0, 97, 99, 1)},
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wholeWindowCostsNoMore(c.rects, window, 100), c.whole) << c.name;
    // The requests' cost decides: 20 rectangles of 400 pixels are 8,000
    // pixels, under the window's 10,000 by their own cost alone.
    const std::vector<QRect> twenty(20, QRect(0, 0, 20, 20));
    EXPECT_FALSE(wholeWindowCostsNoMore(twenty, window, 104)) << "8,000 + 20 x 104 < 10,104";
    EXPECT_TRUE(wholeWindowCostsNoMore(twenty, window, 106)) << "8,000 + 20 x 106 > 10,106";
    EXPECT_FALSE(wholeWindowCostsNoMore(twenty, window, 0)) << "pixels alone: 8,000 < 10,000";
}

// The changed area never sends rectangles that cost more than the whole
// window would, and sends the whole window for a frame that changes most of it.
TEST(WholeWindowDecisionTest, TheChangedAreaFollowsTheDecision)
{
    for (const qint64 cost : {kRectCost, kClippedRectCost}) {
        for (const WeatherKind weather : {WeatherKind::Snow, WeatherKind::Rain, WeatherKind::Cloudy}) {
            DefaultRandomSource random(29);
            const QSize size(209, 200);
            FrameDamage damage(cost);
            FrameRecording frame;
            int wholeFrames = 0;
            for (int tick = 0; tick < 20; ++tick) {
                frame.beginFrame(209, 200);
                PaintFrame({weather, TimeOfDay::Day}, {frame, frame, random});
                damage.setFrame(frame, size, 1);
                const auto changed = damage.changed();
                const bool whole = changed.size() == 1 && changed[0] == QRect(QPoint(0, 0), size);
                if (tick > 0 && !whole) {
                    EXPECT_FALSE(wholeWindowCostsNoMore(changed, size, cost))
                        << "tick " << tick << ": rectangles sent that cost more than the window";
                }
                wholeFrames += whole && tick > 0;
                damage.shown(size, 1);
            }
            if (weather == WeatherKind::Snow && cost == kRectCost) {
                EXPECT_GT(wholeFrames, 0) << "a small window's snow changes most of it";
            }
        }
    }
}

// A small window where two small changes far apart cost 2 x 1,024 in
// requests and some 200 pixels: far less than the window's 3,600 pixels and
// one request, so they go as two rectangles.
TEST(WholeWindowDecisionTest, TwoSmallChangesInASmallWindowAreTwoRectangles)
{
    const QSize size(60, 60);
    FrameDamage damage(kRectCost);
    FrameRecording frame;
    for (const float at : {5.0f, 54.0f}) {
        frame.beginFrame(60, 60);
        frame.setBackColor(rgb(0, 0, 60));
        frame.setFillStyle(kFillSolid);
        frame.setFillColor(rgb(255, 255, 255));
        frame.circle(at, at, 2, rgb(255, 255, 255));
        damage.setFrame(frame, size, 1);
        damage.shown(size, 1);
    }
    ASSERT_EQ(damage.changed().size(), 2u);
    EXPECT_FALSE(damage.changed()[0].intersects(damage.changed()[1]));
}

// Two snowflakes' boxes overlapping at a corner: joined into one box they
// would send the two empty corners too; cut apart they send only their union.
TEST(DamageRectsTest, OverlappingRectanglesAreCutApartWhenThatCostsLess)
{
    DamageRects rects(kClippedRectCost);
    const QRect a(100, 100, 150, 150), b(190, 190, 150, 150);
    rects.add(a);
    rects.add(b);
    QRegion covered;
    qint64 sum = 0;
    for (const QRect& r : rects.rects()) {
        covered += r;
        sum += static_cast<qint64>(r.width()) * r.height();
    }
    EXPECT_EQ(covered, QRegion(a) + QRegion(b));
    EXPECT_EQ(sum, 2 * 150 * 150 - 60 * 60) << "pixels sent twice, or corners sent";
}

TEST(DamageRectsTest, FarApartShapesKeepSeparateRectanglesCloseOnesJoin)
{
    DamageRects rects;
    rects.add(QRect(0, 0, 10, 10));
    rects.add(QRect(1000, 1000, 10, 10));
    EXPECT_EQ(rects.rects().size(), 2u);
    rects.add(QRect(12, 0, 10, 10));  // next to the first
    EXPECT_EQ(rects.rects().size(), 2u);
    rects.add(QRect(5, 5, 2, 2));  // inside
    EXPECT_EQ(rects.rects().size(), 2u);
}

}  // namespace
}  // namespace corvalen

namespace corvalen {
namespace {

// A partial repaint starts from the state the frame before left behind: a
// frame that erases with cls() alone uses the colour set before.
TEST(FrameRendererStateTest, AFrameLeavesTheStateItSetAndCarriesTheRest)
{
    FrameRecording frame;
    frame.beginFrame(10, 10);
    frame.setBackColor(rgb(1, 2, 3));
    frame.setFillStyle(kFillSolid);
    frame.setFillColor(rgb(4, 5, 6));
    const RasterSurface::State set = FrameRenderer::stateAfter(frame, {});
    EXPECT_EQ(set.backColor, rgb(1, 2, 3));
    EXPECT_EQ(set.fillStyle, kFillSolid);
    EXPECT_EQ(set.fillColor, rgb(4, 5, 6));

    frame.beginFrame(10, 10);
    frame.cls();
    frame.circle(5, 5, 2, rgb(9, 9, 9));
    const RasterSurface::State carried = FrameRenderer::stateAfter(frame, set);
    EXPECT_EQ(carried.backColor, set.backColor);
    EXPECT_EQ(carried.fillStyle, set.fillStyle);
    EXPECT_EQ(carried.fillColor, set.fillColor);

    // The erase of that frame, repainted in part, uses the carried colour.
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    FrameRenderer().render(frame, image, QRect(0, 0, 3, 3), carried);
    EXPECT_EQ(image.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(image.pixel(9, 9), qRgb(255, 255, 255)) << "outside the clip";
}

}  // namespace
}  // namespace corvalen
