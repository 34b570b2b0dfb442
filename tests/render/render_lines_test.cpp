// Lines one unit wide with square caps, as a pen of width 1 draws them: in
// every direction, the ink each row and column holds and the pixels at their
// ends; and for the straight and diagonal lines, every pixel pinned.
#include "shape_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace corvalen {
namespace {

constexpr ColorRef kWhite = rgb(255, 255, 255);

// How much of a pixel the white line covers, 0 to 1; 0 outside the image.
double inkAt(const QImage& image, int x, int y)
{
    // Probes below can land beyond the image, for example a pixel past a cap at a line's end near
    // an edge, so an outside read counts as no ink rather than going out of bounds.
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return 0;
    return qRed(image.pixel(x, y)) / 255.0;
}

// Floor rather than truncation, so a point at -0.25 maps to pixel -1 (off the image, read as 0
// ink) instead of pixel 0.
QPoint pixelAt(QPointF p)
{
    return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

double dot(QPointF a, QPointF b) { return a.x() * b.x() + a.y() * b.y(); }

// One start point and pixel ratio; the test sweeps every direction from that start.
struct LineCase {
    qreal ratio;
    QPointF start;  // units
};

std::ostream& operator<<(std::ostream& os, const LineCase& c)
{
    return os << "from (" << c.start.x() << ", " << c.start.y() << ") at ratio " << c.ratio;
}

class LineSweep : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineSweep, EveryDirectionHoldsItsInkRowByRowAndEndsAtItsCaps)
{
    // The line is 13 units long from a start near 20, so in any direction its ends stay between
    // about 7 and 33, inside the 40-unit image with room for caps and the past-cap probe.
    constexpr int kSide = 40;  // units
    constexpr double kLength = 13;
    const auto [s, start] = GetParam();
    // Pixels per side: 40 at ratio 1, 80 at ratio 2.
    const int side = static_cast<int>(kSide * s);
    DiscStamps stamps;
    testing::FaultLog fault;
    // 48 directions, 7.5 degrees apart, which the fault text reports as step * 7.5.
    for (int step = 0; step < 48; ++step) {
        const double angle = step * 2 * std::numbers::pi / 48;
        const QPointF to = start + kLength * QPointF(std::cos(angle), std::sin(angle));
        const QImage image =
            testing::rasterImage(side, side, s, stamps, [&](DrawingSurface& surface) {
                surface.line(static_cast<float>(start.x()), static_cast<float>(start.y()),
                             static_cast<float>(to.x()), static_cast<float>(to.y()), kWhite);
            });
        const auto where = [&] {
            std::ostringstream os;
            os << "line at " << step * 7.5 << " degrees: ";
            return os.str();
        };
        // In pixels: the ends, the direction, and the pen's width.
        const QPointF a = start * s, b = to * s;
        const double length = kLength * s;
        // Divides by the nominal length because |b - a| is kLength * s up to rounding (cos² + sin²
        // = 1), giving a unit direction.
        const QPointF u = (b - a) / length;
        // The pen is one unit wide, so s pixels.
        const double width = s;

        // The pen covers (length + width) * width, and no pixel whose centre
        // is a pixel or more outside that rectangle.
        double total = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const double ink = inkAt(image, x, y);
                total += ink;
                const QPointF d = QPointF(x + 0.5, y + 0.5) - a;
                // along is the projection of the pixel centre onto the line; across is the cross
                // product's magnitude, its perpendicular distance from the line.
                const double along = dot(d, u), across = std::abs(d.x() * u.y() - d.y() * u.x());
                const double outside =
                    std::max(across - width / 2, std::max(-along, along - length) - width / 2);
                if (ink > 0 && outside >= 1)
                    fault(where(), "pixel (", x, ", ", y, ") is ", outside, " outside the pen");
            }
        }
        // Square caps add half a width at each end: 14 pixels at ratio 1, (26 + 2) * 2 = 56 at
        // ratio 2; the ink total must be within 15% of this.
        const double area = (length + width) * width;
        if (std::abs(total / area - 1) > 0.15)
            fault(where(), "it holds ", total, " pixels of ink, its pen covers ", area);

        // A row the line crosses away from its ends holds width / |uy| of it,
        // such a column width / |ux|.
        for (int i = 0; i < side; ++i) {
            // Index i serves both as row y = i and as column x = i.
            double row = 0, column = 0;
            for (int j = 0; j < side; ++j) {
                row += inkAt(image, j, i);
                column += inkAt(image, i, j);
            }
            const double centre = i + 0.5;
            // Only rows the line crosses steeply enough (|uy| > 0.3, so the expected ink stays
            // bounded) and whose centres are more than width + 1 from both ends, so the caps add
            // nothing. At 45 degrees and ratio 1 a row should hold 1 / 0.707 ≈ 1.41.
            if (std::abs(u.y()) > 0.3 && centre > std::min(a.y(), b.y()) + width + 1 &&
                centre < std::max(a.y(), b.y()) - width - 1 &&
                std::abs(row - width / std::abs(u.y())) > 0.2)
                fault(where(), "row ", i, " holds ", row, " of ", width / std::abs(u.y()));
            if (std::abs(u.x()) > 0.3 && centre > std::min(a.x(), b.x()) + width + 1 &&
                centre < std::max(a.x(), b.x()) - width - 1 &&
                std::abs(column - width / std::abs(u.x())) > 0.2)
                fault(where(), "column ", i, " holds ", column, " of ", width / std::abs(u.x()));
        }

        // The pixel at each end is drawn; one a pixel past its cap is not.
        for (const auto& [end, out] : {std::pair{a, -u}, std::pair{b, u}}) {
            // A quarter pixel back from the end, inside the line, so this pixel must be at least
            // 30% inked.
            const QPoint inside = pixelAt(end - 0.25 * out);
            // Half a width reaches the cap's outer edge; one more pixel is clear of it.
            const QPoint past = pixelAt(end + (width / 2 + 1) * out);
            if (inkAt(image, inside.x(), inside.y()) < 0.3)
                fault(where(), "its end pixel (", inside.x(), ", ", inside.y(), ") is not drawn");
            if (inkAt(image, past.x(), past.y()) > 0.15)
                fault(where(), "pixel (", past.x(), ", ", past.y(), ") past its cap is drawn");
        }
    }
    // FaultLog gathers the faults of all 48 directions so one failure reports every direction that
    // failed.
    EXPECT_EQ(fault.count, 0) << fault.text.str();
}

// Starts on a pixel centre, between centres, and on a pixel corner, each at ratios 1 and 2.
INSTANTIATE_TEST_SUITE_P(PixelCentresCornersAndBetween, LineSweep,
                         ::testing::Values(LineCase{1, {20.5, 20.5}}, LineCase{1, {20.25, 20.75}},
                                           LineCase{1, {20, 20}}, LineCase{2, {20.5, 20.5}},
                                           LineCase{2, {20.25, 20.75}}, LineCase{2, {20, 20}}));

// Straight and diagonal lines at ratio 1, every pixel of a 12 x 12 image
// pinned: '#' fully drawn, '+' half, '.' a quarter, ':' about 0.29 (the
// neighbours of a diagonal), ',' the square of that (beside its corners),
// ' ' untouched.
struct PinnedLine {
    // Also the test's name, with spaces turned into underscores.
    const char* name;
    float x1, y1, x2, y2;
    // Twelve rows of twelve characters, indexed row first as pixels[y][x].
    const char* pixels[12];
};

// clang-format off
const PinnedLine kPinnedLines[] = {
    {"rightwards on pixel centres", 2.5f, 5.5f, 9.5f, 5.5f,
     {"            ",
      "            ",
      "            ",
      "            ",
      "            ",
      "  ########  ",
      "            ",
      "            ",
      "            ",
      "            ",
      "            ",
      "            "}},
    {"leftwards on pixel centres", 9.5f, 5.5f, 2.5f, 5.5f,
     {"            ",
      "            ",
      "            ",
      "            ",
      "            ",
      "  ########  ",
      "            ",
      "            ",
      "            ",
      "            ",
      "            ",
      "            "}},
    {"downwards on pixel centres", 3.5f, 1.5f, 3.5f, 10.5f,
     {"            ",
      "   #        ",
      "   #        ",
      "   #        ",
      "   #        ",
      "   #        ",
      "   #        ",
      "   #        ",
      "   #        ",
      "   #        ",
      "   #        ",
      "            "}},
    {"rightwards on pixel corners", 2, 5, 9, 5,
     {"            ",
      "            ",
      "            ",
      "            ",
      " .+++++++.  ",
      " .+++++++.  ",
      "            ",
      "            ",
      "            ",
      "            ",
      "            ",
      "            "}},
    {"upwards on pixel corners", 6, 10, 6, 2,
     {"            ",
      "     ..     ",
      "     ++     ",
      "     ++     ",
      "     ++     ",
      "     ++     ",
      "     ++     ",
      "     ++     ",
      "     ++     ",
      "     ++     ",
      "     ..     ",
      "            "}},
    {"down the diagonal", 2.5f, 2.5f, 9.5f, 9.5f,
     {"            ",
      "  ,         ",
      " ,#:        ",
      "  :#:       ",
      "   :#:      ",
      "    :#:     ",
      "     :#:    ",
      "      :#:   ",
      "       :#:  ",
      "        :#, ",
      "         ,  ",
      "            "}},
};
// clang-format on

void PrintTo(const PinnedLine& line, std::ostream* os) { *os << line.name; }

class PinnedLineTest : public ::testing::TestWithParam<PinnedLine> {};

TEST_P(PinnedLineTest, EveryPixelAsPinned)
{
    const PinnedLine& line = GetParam();
    DiscStamps stamps;
    // At ratio 1 units equal pixels, so the pinned coordinates are pixel coordinates.
    const QImage image = testing::rasterImage(12, 12, 1, stamps, [&](DrawingSurface& surface) {
        surface.line(line.x1, line.y1, line.x2, line.y2, kWhite);
    });
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            double expected = 0;
            switch (line.pixels[y][x]) {
            case '#': expected = 1; break;
            case '+': expected = 0.5; break;
            case '.': expected = 0.25; break;
            case ':': expected = 1 - std::numbers::sqrt2 / 2; break;
            case ',': expected = std::pow(1 - std::numbers::sqrt2 / 2, 2); break;
            // A space, or any character not listed, expects no ink.
            default: break;
            }
            // A tolerance of 0.02 of full coverage, about 5 of 255 levels.
            EXPECT_NEAR(inkAt(image, x, y), expected, 0.02) << "pixel (" << x << ", " << y << ")";
        }
    }
}

// Test names may hold only letters, digits and underscores, so "down the diagonal" becomes
// "down_the_diagonal".
INSTANTIATE_TEST_SUITE_P(StraightAndDiagonal, PinnedLineTest, ::testing::ValuesIn(kPinnedLines),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

}  // namespace
}  // namespace corvalen
