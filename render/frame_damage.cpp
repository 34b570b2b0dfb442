#include "frame_damage.h"

#include "frame_recording.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace corvalen {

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

qint64 area(const QRect& r) { return static_cast<qint64>(r.width()) * r.height(); }

// Folds a 32-bit value into a hash (multiply-xorshift, a word at a time).
template <typename T>
void mix(std::uint64_t& hash, const T& value)
{
    static_assert(sizeof(T) <= sizeof(std::uint32_t));
    std::uint32_t word = 0;
    std::memcpy(&word, &value, sizeof(T));
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
}

constexpr std::uint64_t kHashStart = 0xcbf29ce484222325ull;

// What looking at one shape for one rectangle costs the renderer, in pixels.
constexpr qint64 kShapeLookCost = 8;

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

// Whether a covers b (b not empty).
bool covers(const QRect& a, const QRect& b)
{
    return a.left() <= b.left() && a.top() <= b.top() && a.right() >= b.right() &&
           a.bottom() >= b.bottom();
}

// Written out rather than with QRect's operators, which are calls into Qt:
// adding a rectangle compares it with every rectangle in the set.
// Whether two rectangles (neither empty) share a pixel.
bool meet(const QRect& a, const QRect& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
}

// The area of the smallest rectangle holding both.
qint64 joinedArea(const QRect& a, const QRect& b)
{
    const qint64 width = std::max(a.right(), b.right()) - std::min(a.left(), b.left()) + 1;
    const qint64 height = std::max(a.bottom(), b.bottom()) - std::min(a.top(), b.top()) + 1;
    return width * height;
}

// The smallest rectangle holding both.
QRect hull(const QRect& a, const QRect& b)
{
    return QRect(QPoint(std::min(a.left(), b.left()), std::min(a.top(), b.top())),
                 QPoint(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())));
}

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

DamageRects::Cells DamageRects::cellsOf(const QRect& r)
{
    auto cell = [](int v) { return std::clamp(v >> kCellShift, 0, kGrid - 1); };
    return {cell(r.left()), cell(r.top()), cell(r.right()), cell(r.bottom())};
}

void DamageRects::mark(int i, const Cells& cells, bool on)
{
    const auto word = static_cast<std::size_t>(i / 64);
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    for (int y = cells.y0; y <= cells.y1; ++y)
        for (int x = cells.x0; x <= cells.x1; ++x) {
            std::uint64_t& w = cells_[static_cast<std::size_t>(y * kGrid + x)][word];
            w = on ? (w | bit) : (w & ~bit);
        }
}

DamageRects::Mask DamageRects::near(const Cells& cells) const
{
    Mask found{};
    // Only the words of rectangles in use: most frames have fewer than 64.
    const int words = (count_ + 63) / 64;
    for (int y = cells.y0; y <= cells.y1; ++y)
        for (int x = cells.x0; x <= cells.x1; ++x) {
            const Mask& m = cells_[static_cast<std::size_t>(y * kGrid + x)];
            for (int w = 0; w < words; ++w)
                found[static_cast<std::size_t>(w)] |= m[static_cast<std::size_t>(w)];
        }
    return found;
}

// Calls f(i) for every rectangle in the mask, in order.
template <typename F>
void forEach(const std::array<std::uint64_t, DamageRects::kCapacity / 64>& mask, F&& f)
{
    for (std::size_t w = 0; w < mask.size(); ++w)
        for (std::uint64_t bits = mask[w]; bits != 0; bits &= bits - 1)
            if (!f(static_cast<int>(w * 64) + std::countr_zero(bits)))
                return;
}

void DamageRects::clear()
{
    for (int i = 0; i < count_; ++i)
        mark(i, cellsOf(rects_[static_cast<std::size_t>(i)]), false);
    count_ = 0;
    last_ = 0;
}

int DamageRects::put(const QRect& rect)
{
    const int i = count_++;
    rects_[static_cast<std::size_t>(i)] = rect;
    mark(i, cellsOf(rect), true);
    return i;
}

void DamageRects::grow(int i, const QRect& to)
{
    // A rectangle only grows: its cells stay marked, new ones join.
    rects_[static_cast<std::size_t>(i)] = to;
    mark(i, cellsOf(to), true);
}

void DamageRects::remove(int i)
{
    mark(i, cellsOf(rects_[static_cast<std::size_t>(i)]), false);
    const int moved = --count_;
    if (i == moved)
        return;
    const Cells cells = cellsOf(rects_[static_cast<std::size_t>(moved)]);
    mark(moved, cells, false);
    rects_[static_cast<std::size_t>(i)] = rects_[static_cast<std::size_t>(moved)];
    mark(i, cells, true);
}

void DamageRects::add(const QRect& rect)
{
    if (rect.isEmpty())
        return;
    // Shapes come in clusters (a cloud's puffs): most fall inside the
    // rectangle the one before went to.
    if (last_ < count_ && covers(rects_[static_cast<std::size_t>(last_)], rect))
        return;
    int best = -1;
    const qint64 rectArea = area(rect);
    qint64 bestWaste = std::numeric_limits<qint64>::max();
    bool overlaps = false;
    bool covered = false;
    auto consider = [&](int i) {
        const QRect& r = rects_[static_cast<std::size_t>(i)];
        if (covers(r, rect)) {
            last_ = i;
            covered = true;
            return false;
        }
        overlaps = overlaps || meet(r, rect);
        const qint64 waste = joinedArea(r, rect) - area(r) - rectArea;
        if (waste < bestWaste) {
            bestWaste = waste;
            best = i;
        }
        return true;
    };
    // Any rectangle this one overlaps shares a cell with it.
    forEach(near(cellsOf(rect)), consider);
    if (covered)
        return;
    if (count_ == kCapacity && best < 0) {
        // Full, and nothing nearby: the least waste anywhere.
        for (int i = 0; i < count_; ++i)
            consider(i);
    }
    if (best < 0 || (count_ < kCapacity && !overlaps && bestWaste > rectCost_)) {
        last_ = put(rect);
        return;
    }
    const QRect& joinTo = rects_[static_cast<std::size_t>(best)];
    // Overlapping snowflakes joined into one box waste the corners of
    // both, and the box may take in more: their pieces may cost less.
    // (A piece costs a rectangle at least: not worth cutting for less.)
    const qint64 joinCost = joinedArea(joinTo, rect) - area(joinTo);
    if (overlaps && joinCost > rectCost_ && addPieces(rect, near(cellsOf(rect)), joinCost))
        return;
    grow(best, hull(joinTo, rect));
    last_ = absorbOverlaps(best);
}

bool DamageRects::addPieces(const QRect& rect, const Mask& mask, qint64 joinCost)
{
    // Cut around each overlapping rectangle in turn: every piece that meets
    // it becomes its parts above, below, left and right of it.
    constexpr int kMaxPieces = 32;
    std::array<QRect, kMaxPieces> pieces;
    pieces[0] = rect;
    int count = 1;
    bool fits = true;
    forEach(mask, [&](int i) {
        const QRect& o = rects_[static_cast<std::size_t>(i)];
        if (!meet(o, rect))
            return true;
        for (int p = count - 1; p >= 0; --p) {
            const QRect r = pieces[static_cast<std::size_t>(p)];
            if (!meet(o, r))
                continue;
            pieces[static_cast<std::size_t>(p)] = pieces[static_cast<std::size_t>(--count)];
            const int top = std::max(r.top(), o.top()), bottom = std::min(r.bottom(), o.bottom());
            const QRect parts[] = {
                QRect(QPoint(r.left(), r.top()), QPoint(r.right(), o.top() - 1)),
                QRect(QPoint(r.left(), o.bottom() + 1), QPoint(r.right(), r.bottom())),
                QRect(QPoint(r.left(), top), QPoint(o.left() - 1, bottom)),
                QRect(QPoint(o.right() + 1, top), QPoint(r.right(), bottom))};
            for (const QRect& part : parts) {
                if (part.isEmpty())
                    continue;
                if (count == kMaxPieces) {
                    fits = false;
                    return false;
                }
                pieces[static_cast<std::size_t>(count++)] = part;
            }
        }
        return true;
    });
    if (!fits || count_ + count > kCapacity)
        return false;
    qint64 cost = 0;
    for (int p = 0; p < count; ++p)
        cost += area(pieces[static_cast<std::size_t>(p)]) + rectCost_;
    if (cost >= joinCost)
        return false;
    for (int p = 0; p < count; ++p)
        last_ = put(pieces[static_cast<std::size_t>(p)]);
    return true;
}

int DamageRects::absorbOverlaps(int i)
{
    for (bool joined = true; joined;) {
        joined = false;
        int other = -1;
        forEach(near(cellsOf(rects_[static_cast<std::size_t>(i)])), [&](int j) {
            if (j != i && meet(rects_[static_cast<std::size_t>(i)], rects_[static_cast<std::size_t>(j)])) {
                other = j;
                return false;
            }
            return true;
        });
        if (other < 0)
            break;
        grow(i, hull(rects_[static_cast<std::size_t>(i)], rects_[static_cast<std::size_t>(other)]));
        const bool iMoves = i == count_ - 1;  // the last rectangle moves into other's place
        remove(other);
        if (iMoves)
            i = other;
        joined = true;
    }
    return i;
}

void FrameDamage::setFrame(const FrameRecording& frame, QSize pixels, double ratio)
{
    const QRect window(QPoint(0, 0), pixels);
    const auto scale = static_cast<float>(ratio);
    incoming().shapes.clear();
    fresh_ = true;
    incoming().leading = 0;
    incoming().shapeCount = 0;
    incoming().oneFrame = true;
    incoming().known = false;
    incoming().pixels = pixels;
    incoming().ratio = ratio;
    ColorRef back = incoming().background;
    for (const DrawCall& call : frame.calls()) {
        switch (call.op) {
        case Op::BackColor: back = call.color; [[fallthrough]];
        case Op::Cls:
            // What was drawn before an erase is gone.
            incoming().shapes.clear();
            incoming().leading = 0;
            incoming().shapeCount = 0;
            incoming().background = back;
            incoming().known = true;
            incoming().fingerprint = kHashStart;
            break;
        case Op::FillStyle: fillStyle_ = call.value; break;
        case Op::FillColor: fillColor_ = call.color; break;
        case Op::Circle:
        case Op::Line: {
            ++incoming().shapeCount;
            std::uint64_t shape = kHashStart;
            if (call.op == Op::Circle) {
                // How it is filled is part of the shape.
                const bool filled = fillStyle_ == kFillSolid;
                mix(shape, filled);
                if (filled)
                    mix(shape, fillColor_);
            }
            mix(shape, call.op);
            mix(shape, call.color);
            mix(shape, call.x1);
            mix(shape, call.y1);
            mix(shape, call.x2);
            mix(shape, call.y2);
            mix(incoming().fingerprint, static_cast<std::uint32_t>(shape));
            mix(incoming().fingerprint, static_cast<std::uint32_t>(shape >> 32));
            std::array<QRect, kMaxShapeRects> cover;
            const int pieces = shapeCover(call, scale, window, cover, rectCost_);
            if (incoming().leading < Picture::kLeading && incoming().shapes.isEmpty()) {
                const auto k = static_cast<std::size_t>(incoming().leading++);
                incoming().leadingShape[k] = shape;
                const int first = incoming().leadingFirst[k];
                std::copy_n(cover.begin(), pieces, incoming().leadingRect.begin() + first);
                incoming().leadingFirst[k + 1] = first + pieces;
            } else {
                for (int i = 0; i < pieces; ++i)
                    incoming().shapes.add(cover[static_cast<std::size_t>(i)]);
            }
            break;
        }
        default: break;
        }
    }
    // The colour the next frame's erase starts from, as the renderer keeps it.
    incoming().background = back;

    changed_.clear();
    const bool sameBackground = incoming().known && onScreen().known &&
                                onScreen().background == incoming().background &&
                                onScreen().pixels == pixels && onScreen().ratio == ratio;
    if (!sameBackground) {
        changed_.add(window);
        return;
    }
    if (onScreen().oneFrame && onScreen().fingerprint == incoming().fingerprint)
        return;  // the same shapes on the same sky: a clear sky's frames
    // Shapes drawn first and alike in both (the sun, the moon) change no
    // pixel that no later shape touches, and those are in the area anyway.
    int common = 0;
    if (onScreen().oneFrame)
        while (common < std::min(onScreen().leading, incoming().leading) &&
               onScreen().leadingShape[static_cast<std::size_t>(common)] ==
                   incoming().leadingShape[static_cast<std::size_t>(common)])
            ++common;
    for (const QRect& r : incoming().leadingRects(common))
        changed_.add(r);
    for (const QRect& r : onScreen().leadingRects(common))
        changed_.add(r);
    for (const QRect& r : incoming().shapes.rects())
        changed_.add(r);
    for (const QRect& r : onScreen().shapes.rects())
        changed_.add(r);
    // One rectangle for the whole window when that costs no more to present
    // and to draw: drawing into a rectangle costs a look at every shape of
    // both pictures (bench/damage_bench: a small window's snowfall drawn
    // into 60 rectangles costs more than drawn whole).
    const qint64 shapes = incoming().shapeCount + onScreen().shapeCount;
    if (wholeWindowCostsNoMore(changed_.rects(), pixels, rectCost_ + kShapeLookCost * shapes)) {
        changed_.clear();
        changed_.add(window);
    }
}

bool wholeWindowCostsNoMore(std::span<const QRect> rects, QSize pixels, qint64 rectCost)
{
    qint64 cost = 0;
    for (const QRect& r : rects)
        cost += area(r) + rectCost;
    return cost >= static_cast<qint64>(pixels.width()) * pixels.height() + rectCost;
}

void FrameDamage::shown(QSize pixels, double ratio)
{
    if (fresh_) {
        screenAt_ = 1 - screenAt_;
        fresh_ = false;
        // The next frame starts from what this one left: its background
        // colour and, if it does not erase, its hash.
        incoming().background = onScreen().background;
        incoming().fingerprint = onScreen().fingerprint;
    }
    if (pixels != onScreen().pixels || ratio != onScreen().ratio)
        onScreen().known = false;
}

void FrameDamage::partlyShown(QSize pixels, double ratio)
{
    // The frame taken in last: once shown, the one on screen.
    Picture& latest = fresh_ ? incoming() : onScreen();
    const bool sameBackground = latest.known && onScreen().known &&
                                onScreen().background == latest.background &&
                                onScreen().pixels == pixels && onScreen().ratio == ratio &&
                                latest.pixels == pixels && latest.ratio == ratio;
    if (!sameBackground) {
        onScreen().known = false;
        onScreen().pixels = pixels;
        onScreen().ratio = ratio;
        return;
    }
    if (!fresh_ || (onScreen().oneFrame && onScreen().fingerprint == latest.fingerprint))
        return;  // the same picture
    // Parts of two pictures: every shape of both may show.
    for (const QRect& r : onScreen().leadingRects(0))
        onScreen().shapes.add(r);
    for (const QRect& r : latest.leadingRects(0))
        onScreen().shapes.add(r);
    for (const QRect& r : latest.shapes.rects())
        onScreen().shapes.add(r);
    onScreen().leading = 0;
    onScreen().shapeCount += latest.shapeCount;
    onScreen().oneFrame = false;
}

}  // namespace corvalen
