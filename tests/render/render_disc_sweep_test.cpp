// One disc at a time against plain QPainter: radii from 0 to 30, centred
// just before, on and just after each edge and corner of the image and in
// its middle, at each sub-pixel step the disc stamps are kept at, filled in
// the outline's colour (stamped), filled in another colour, and unfilled, at
// pixel ratios 1 and 2. QPainter draws nothing for a radius of 0; the
// renderer draws a dot one unit across, compared with QPainter's disc of
// that size.
#include "shape_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace corvalen {
namespace {

enum class Fill { OwnColour, OtherColour, None };

struct DiscCase {
    Fill fill;
    qreal ratio;
};

std::ostream& operator<<(std::ostream& os, const DiscCase& c)
{
    static constexpr const char* kFills[] = {"own colour", "other colour", "unfilled"};
    return os << kFills[static_cast<int>(c.fill)] << " at ratio " << c.ratio;
}

constexpr ColorRef kOutline = rgb(255, 255, 0);
constexpr ColorRef kOtherFill = rgb(0, 0, 255);

// Where the ink of an image lies, in pixels.
QPointF centreOfInk(const QImage& image)
{
    double total = 0, x = 0, y = 0;
    for (int py = 0; py < image.height(); ++py) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(py));
        for (int px = 0; px < image.width(); ++px) {
            const double v = qRed(pixels[px]) + qGreen(pixels[px]) + qBlue(pixels[px]);
            total += v;
            x += v * (px + 0.5);
            y += v * (py + 0.5);
        }
    }
    return total > 0 ? QPointF(x / total, y / total) : QPointF();
}

class DiscSweep : public ::testing::TestWithParam<DiscCase> {};

TEST_P(DiscSweep, EachDiscDiffersFromPlainPaintingOnlyAlongHalfItsEdges)
{
    const auto [fill, s] = GetParam();
    DiscStamps stamps;
    testing::FaultLog fault;
    std::vector<float> radii = {0.0f, 0.5f, 1.0f, 1.75f};
    for (int r = 2; r <= 30; ++r)
        radii.push_back(static_cast<float>(r));

    for (const float r : radii) {
        // The disc's edges in pixels: the outline's outer edge, and its inner
        // edge where that shows (against another fill or the background).
        const double outer = (r + 0.5) * s;
        const bool innerShows = fill != Fill::OwnColour && r > 0;
        const double inner = innerShows ? std::max(0.0, (r - 0.5) * s) : 0;
        // Moving the disc by half a pixel changes a band half a pixel wide
        // along each edge: half the edge's length in pixels.
        const double budget = std::numbers::pi * (outer + inner) + 1;
        const int side = 2 * static_cast<int>(std::ceil(outer)) + 8;
        for (const int anchorY : {0, side / 2, side}) {
            for (const int anchorX : {0, side / 2, side}) {
                for (int phase = 0; phase < DiscStamps::kPhases * DiscStamps::kPhases; ++phase) {
                    // From half a pixel before the anchor to a quarter after it,
                    // in the stamps' quarter-pixel steps.
                    const double cx = anchorX - 0.5 + (phase % DiscStamps::kPhases) * 0.25;
                    const double cy = anchorY - 0.5 + (phase / DiscStamps::kPhases) * 0.25;
                    auto draw = [&](DrawingSurface& surface) {
                        surface.setFillStyle(fill == Fill::None ? 1 : kFillSolid);
                        surface.setFillColor(fill == Fill::OwnColour ? kOutline : kOtherFill);
                        surface.circle(static_cast<float>(cx / s), static_cast<float>(cy / s), r,
                                       kOutline);
                    };
                    const QImage fast = testing::rasterImage(side, side, s, stamps, draw);
                    const QImage plain =
                        r > 0 ? testing::painterImage(side, side, s, draw)
                              : testing::painterImage(
                                    side, side, s, [&](DrawingSurface&) {},
                                    [&](QPainter& painter) {
                                        painter.setPen(Qt::NoPen);
                                        painter.setBrush(toQColor(kOutline));
                                        painter.drawEllipse(QPointF(cx / s, cy / s), 0.5, 0.5);
                                    });

                    long long differing = 0;
                    double farthest = 0;  // of a differing pixel from the nearest edge
                    for (int y = 0; y < side; ++y) {
                        for (int x = 0; x < side; ++x) {
                            if (!testing::differsNoticeably(fast.pixel(x, y), plain.pixel(x, y)))
                                continue;
                            ++differing;
                            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                            double fromEdge = std::abs(d - outer);
                            if (innerShows)
                                fromEdge = std::min(fromEdge, std::abs(d - (r - 0.5) * s));
                            farthest = std::max(farthest, fromEdge);
                        }
                    }
                    const auto where = [&] {
                        std::ostringstream os;
                        os << "radius " << r << " at pixel (" << cx << ", " << cy << "): ";
                        return os.str();
                    };
                    if (differing > budget)
                        fault(where(), differing, " pixels differ, half its edges are ", budget);
                    if (farthest > 1)
                        fault(where(), "a pixel ", farthest, " from its edges differs");
                    // Whole discs: their ink lies where plain painting's does
                    // (a quarter-pixel shift is a wrong sub-pixel step).
                    // QPainter's thin rings at ratio 1 lean a little.
                    if (anchorX == side / 2 && anchorY == side / 2) {
                        const QPointF shift = centreOfInk(fast) - centreOfInk(plain);
                        const double allowed = fill == Fill::None ? 0.3 : 0.1;
                        if (std::abs(shift.x()) > allowed || std::abs(shift.y()) > allowed)
                            fault(where(), "ink is shifted by (", shift.x(), ", ", shift.y(), ")");
                    }
                }
            }
        }
    }
    EXPECT_EQ(fault.count, 0) << fault.text.str();
}

INSTANTIATE_TEST_SUITE_P(EveryFillAndRatio, DiscSweep,
                         ::testing::Values(DiscCase{Fill::OwnColour, 1},
                                           DiscCase{Fill::OtherColour, 1}, DiscCase{Fill::None, 1},
                                           DiscCase{Fill::OwnColour, 2},
                                           DiscCase{Fill::OtherColour, 2},
                                           DiscCase{Fill::None, 2}));

}  // namespace
}  // namespace corvalen
