#include "damage_rects.h"

#include "rect_math.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace corvalen {

using rect_math::area;
using rect_math::covers;
using rect_math::hull;
using rect_math::joinedArea;
using rect_math::meet;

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

}  // namespace corvalen
