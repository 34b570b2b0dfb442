#include "shape_cover.h"

#include "frame_recording.h"
#include "rect_math.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace corvalen {

using rect_math::area;

namespace {

using Op = DrawCall::Op;

// Pixels beyond a shape's antialiased edge that drawing may still touch: a
// stamped disc's centre is rounded to a quarter pixel.
constexpr float kMargin = 2.0f;

// Beyond this, a line's bands are not worked out (float steps grow past a
// pixel): its box will do.
constexpr float kBandsUpTo = 1e6f;

// Beyond this, coordinates are a whole-window matter (the renderer keeps
// such shapes out of int arithmetic the same way).
constexpr float kFar = 1e8f;

// The pixels of `bounds` ([left, right] x [top, bottom] in pixel
// coordinates) inside the window; the whole window if they are not numbers.
QRect pixelsOf(float left, float top, float right, float bottom, const QRect& window)
{
    // Written out rather than with QRect's operators: this runs for every
    // shape of every frame.
    const bool usable = left > -kFar && top > -kFar && right < kFar && bottom < kFar;
    if (!usable)  // also NaN
        return window;
    const float width = static_cast<float>(window.width());
    const float height = static_cast<float>(window.height());
    const int x0 = static_cast<int>(std::floor(std::max(left - kMargin, 0.0f)));
    const int y0 = static_cast<int>(std::floor(std::max(top - kMargin, 0.0f)));
    const int x1 = static_cast<int>(std::floor(std::min(right + kMargin, width - 1)));
    const int y1 = static_cast<int>(std::floor(std::min(bottom + kMargin, height - 1)));
    if (x0 > x1 || y0 > y1)
        return {};
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// r mirrored in the diagonal: x and y swapped (QRect::transposed keeps the
// corner and swaps only the size).
QRect mirrored(const QRect& r) { return {r.top(), r.left(), r.height(), r.width()}; }

}  // namespace

// As the renderer draws them: a pen one unit wide centred on the outline,
// antialiased half a pixel further.
QRect shapePixels(const DrawCall& call, float scale, const QRect& window)
{
    if (call.op != Op::Circle && call.op != Op::Line)
        return {};
    const float pen = 0.5f * scale + 0.5f;
    if (call.op == Op::Circle) {
        const float reach = std::abs(call.x2) * scale + pen;
        const float cx = call.x1 * scale, cy = call.y1 * scale;
        return pixelsOf(cx - reach, cy - reach, cx + reach, cy + reach, window);
    }
    const float ax = call.x1 * scale, ay = call.y1 * scale;
    const float bx = call.x2 * scale, by = call.y2 * scale;
    return pixelsOf(std::min(ax, bx) - pen, std::min(ay, by) - pen, std::max(ax, bx) + pen,
                    std::max(ay, by) + pen, window);
}

namespace {

// A disc's pixels as `bands` stacked bands (odd, so one holds the centre
// row), each as wide as the disc's widest row in it; returns how many.
int discBands(float cx, float cy, float reach, const QRect& box, int bands,
              std::span<QRect, kMaxShapeRects> out)
{
    const int rows = box.height();
    int count = 0;
    for (int b = 0; b < bands; ++b) {
        const int top = box.top() + rows * b / bands;
        const int bottom = box.top() + rows * (b + 1) / bands - 1;
        if (top > bottom)
            continue;
        // The row centre of the band nearest the disc's centre, brought
        // nearer by the margin (a stamped disc's centre is rounded).
        const float above = static_cast<float>(top) + 0.5f - cy;
        const float below = static_cast<float>(bottom) + 0.5f - cy;
        const float dy = above > 0 ? above : (below < 0 ? -below : 0.0f);
        const float near = std::max(0.0f, dy - kMargin);
        const float half = std::sqrt(std::max(0.0f, reach * reach - near * near));
        const int left = static_cast<int>(std::floor(std::max(cx - half - kMargin, 0.0f)));
        const int right = static_cast<int>(
            std::floor(std::min(cx + half + kMargin, static_cast<float>(box.right()))));
        const QRect band(QPoint(std::max(left, box.left()), top), QPoint(right, bottom));
        if (!band.isEmpty())
            out[static_cast<std::size_t>(count++)] = band;
    }
    return count;
}

}  // namespace

int shapeCover(const DrawCall& call, float scale, const QRect& window,
               std::span<QRect, kMaxShapeRects> out, qint64 rectCost)
{
    const QRect box = shapePixels(call, scale, window);
    if (box.isEmpty())
        return 0;
    out[0] = box;
    if (area(box) <= 2 * rectCost)
        return 1;
    if (call.op == Op::Circle) {
        const float cx = call.x1 * scale, cy = call.y1 * scale;
        const float reach = std::abs(call.x2) * scale + 0.5f * scale + 0.5f;
        if (!(std::max({std::abs(cx), std::abs(cy), reach}) < kBandsUpTo))
            return 1;
        // The corners a box wastes, (4 - pi) r^2, shrink about as 1 / bands:
        // the best count grows as r / sqrt(rectCost) (odd, the middle band
        // holding the centre row).
        const float best = 1.6f * reach * std::sqrt(0.86f / static_cast<float>(rectCost));
        const int bands = std::clamp(2 * static_cast<int>(std::lround(0.5f * (best - 1))) + 1, 1,
                                     kMaxShapeRects - 1);
        if (bands == 1)
            return 1;
        std::array<QRect, kMaxShapeRects> stack;
        const int count = discBands(cx, cy, reach, box, bands, stack);
        qint64 cost = 0;
        for (int i = 0; i < count; ++i)
            cost += area(stack[static_cast<std::size_t>(i)]) + rectCost;
        if (cost >= area(box) + rectCost)
            return 1;
        std::copy_n(stack.begin(), count, out.begin());
        return count;
    }
    float ax = call.x1 * scale, ay = call.y1 * scale;
    float bx = call.x2 * scale, by = call.y2 * scale;
    if (!(std::max({std::abs(ax), std::abs(ay), std::abs(bx), std::abs(by)}) < kBandsUpTo))
        return 1;
    // Bands across the longer axis: the line's major axis is made y.
    const bool steep = std::abs(by - ay) >= std::abs(bx - ax);
    if (!steep) {
        std::swap(ax, ay);
        std::swap(bx, by);
    }
    const QRect span = steep ? box : mirrored(box);
    // A pixel is touched when its centre lies within the pen's half width
    // and the antialiasing (r) of the line, or of the square caps: within
    // r * sqrt 2 of the line itself in x and in y.
    const float r = 0.5f * scale + 0.5f;
    const float d = r * 1.4143f;
    const int rows = span.height();
    const float major = std::abs(by - ay), minor = std::abs(bx - ax);
    // k bands cost k rectangles and rows * (minor / k + width) pixels: the
    // least at k = rows * sqrt(slope / rectCost).
    const float slope = major > 0 ? minor / major : 0.0f;
    const int bands =
        std::clamp(static_cast<int>(std::lround(static_cast<float>(rows) *
                                                std::sqrt(slope / static_cast<float>(rectCost)))),
                   1, kMaxShapeRects);
    if (bands == 1)
        return 1;
    int count = 0;
    for (int b = 0; b < bands; ++b) {
        const int top = span.top() + rows * b / bands;
        const int bottom = span.top() + rows * (b + 1) / bands - 1;
        if (top > bottom)
            continue;
        // The line's centres within reach of these rows' pixel centres.
        const float y0 = static_cast<float>(top) + 0.5f - d;
        const float y1 = static_cast<float>(bottom) + 0.5f + d;
        float t0 = (y0 - ay) / (by - ay), t1 = (y1 - ay) / (by - ay);
        t0 = std::clamp(t0, 0.0f, 1.0f);
        t1 = std::clamp(t1, 0.0f, 1.0f);
        const float xa = ax + t0 * (bx - ax), xb = ax + t1 * (bx - ax);
        const int left = static_cast<int>(std::floor(std::min(xa, xb) - d - 0.5f)) - 1;
        const int right = static_cast<int>(std::floor(std::max(xa, xb) + d - 0.5f)) + 1;
        const QRect band = QRect(QPoint(std::max(left, span.left()), top),
                                 QPoint(std::min(right, span.right()), bottom));
        if (band.isEmpty())
            continue;
        out[static_cast<std::size_t>(count++)] = steep ? band : mirrored(band);
    }
    return count;
}

}  // namespace corvalen
