// Drawing a frame into a set of rectangles in one pass gives, inside their
// union, exactly the pixels of a whole repaint, and leaves every pixel
// outside it as it was: for rectangles that overlap, touch, are empty, lie
// outside the image, are one pixel, and for more than one pass can hold.
#include "frame_recording.h"
#include "frame_renderer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include <random>
#include <vector>

namespace corvalen {
namespace {

constexpr QRgb kUntouched = 0xFF123456u;

// Discs stamped and drawn, rings, lines of every slope and dots, many across
// the edges, on a background: every path of the surface.
FrameRecording busyFrame(QSize units)
{
    FrameRecording frame;
    const auto w = static_cast<float>(units.width()), h = static_cast<float>(units.height());
    frame.beginFrame(w, h);
    frame.setBackColor(rgb(10, 20, 40));
    std::mt19937 random(17);
    auto in = [&](float extent) {
        return std::uniform_real_distribution<float>(-10.0f, extent + 10.0f)(random);
    };
    for (int i = 0; i < 60; ++i) {
        const ColorRef colour = rgb(static_cast<int>(random() % 256), 200, 90);
        switch (i % 4) {
        case 0:  // one colour: stamped when small
            frame.setFillStyle(kFillSolid);
            frame.setFillColor(colour);
            frame.circle(in(w), in(h), static_cast<float>(random() % 60) / 4, colour);
            break;
        case 1:
            frame.setFillStyle(1);
            frame.circle(in(w), in(h), static_cast<float>(random() % 90) / 3, colour);
            break;
        case 2: frame.line(in(w), in(h), in(w), in(h), colour); break;
        default: {
            const float x = in(w), y = in(h);
            frame.line(x, y, x, y, colour);  // a dot
        }
        }
    }
    return frame;
}

struct ClipCase {
    const char* name;
    std::vector<QRect> rects;
};

std::vector<ClipCase> clipCases()
{
    std::vector<ClipCase> cases = {
        {"none", {}},
        {"one empty rectangle", {QRect(20, 20, 0, 9)}},
        {"one pixel", {QRect(37, 41, 1, 1)}},
        {"several single pixels in a row",
         {QRect(10, 10, 1, 1), QRect(11, 10, 1, 1), QRect(12, 11, 1, 1)}},
        {"overlapping", {QRect(10, 10, 60, 40), QRect(40, 30, 60, 40), QRect(50, 5, 10, 90)}},
        {"overlapping but for one column or row",
         {QRect(10, 10, 30, 30), QRect(10, 10, 31, 20), QRect(50, 50, 20, 20),
          QRect(50, 50, 20, 21)}},
        {"one inside another", {QRect(5, 5, 100, 70), QRect(20, 20, 10, 10)}},
        {"the same twice", {QRect(30, 30, 50, 20), QRect(30, 30, 50, 20)}},
        {"touching", {QRect(0, 0, 60, 45), QRect(60, 0, 60, 45), QRect(0, 45, 120, 45)}},
        {"outside the image", {QRect(-50, -50, 20, 20), QRect(500, 10, 30, 30)}},
        {"across the edges", {QRect(-10, -10, 30, 200), QRect(100, 80, 100, 100)}},
        {"the whole image and more", {QRect(-5, -5, 500, 500), QRect(3, 3, 5, 5)}},
        {"crossing bars", {QRect(0, 40, 120, 3), QRect(60, 0, 3, 90)}},
    };
    // A grid of 9 x 9 tiles with overlapping crosses: more pieces than one
    // pass holds.
    ClipCase many{"more pieces than one pass holds", {}};
    for (int y = 0; y < 90; y += 10)
        for (int x = 0; x < 120; x += 13) {
            many.rects.emplace_back(x, y, 8, 8);
            many.rects.emplace_back(x + 4, y - 3, 3, 14);
        }
    cases.push_back(many);
    ClipCase tiles{"8 x 8 tiles", {}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tiles.rects.emplace_back(QPoint(x * 120 / 8, y * 90 / 8),
                                     QPoint((x + 1) * 120 / 8 - 1, (y + 1) * 90 / 8 - 1));
    cases.push_back(tiles);
    return cases;
}

class OnePassClips : public ::testing::TestWithParam<double> {};

TEST_P(OnePassClips, EqualAWholeRepaintInsideAndLeaveTheRestUntouched)
{
    const double ratio = GetParam();
    const QSize units(120, 90);
    const FrameRecording frame = busyFrame(units);
    const QSize pixels = (QSizeF(units) * ratio).toSize();
    QImage whole(pixels, QImage::Format_RGB32);
    whole.setDevicePixelRatio(ratio);
    whole.fill(0xFF00FF00u);
    FrameRenderer().render(frame, whole);
    for (const ClipCase& c : clipCases()) {
        // The rectangles are in pixels of a ratio-1 image; scaled up with it.
        std::vector<QRect> rects;
        QRegion inside;
        for (const QRect& r : c.rects) {
            const QRect scaled(
                QPoint(static_cast<int>(r.left() * ratio), static_cast<int>(r.top() * ratio)),
                QSize(static_cast<int>(r.width() * ratio), static_cast<int>(r.height() * ratio)));
            rects.push_back(r.width() == 1 ? QRect(scaled.topLeft(), r.size()) : scaled);
            inside += rects.back();
        }
        QImage image(pixels, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(kUntouched);
        FrameRenderer renderer;
        renderer.render(frame, image, rects, {});
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) {
                const bool in = inside.contains(QPoint(x, y));
                const QRgb want = in ? whole.pixel(x, y) : kUntouched;
                ASSERT_EQ(image.pixel(x, y), want)
                    << c.name << ", ratio " << ratio << ": pixel (" << x << ", " << y << ") "
                    << (in ? "inside" : "outside");
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, OnePassClips, ::testing::Values(1.0, 1.25, 1.5, 2.0));

}  // namespace
}  // namespace corvalen
