#pragma once

#include <QRect>

#include <array>
#include <cstdint>
#include <span>

namespace corvalen {

// What presenting one more rectangle costs, in pixels presented: a
// PutImage request's own cost over the cost of a pixel (drawn and sent), as
// bench/put_image_bench measures it on Xvfb: 0.9–1.0 µs a request against
// 0.5–1.1 ns a pixel, in runs on a shared machine.
inline constexpr qint64 kRectCost = 1024;

// The same when all the rectangles go in one request, as a clip list of one
// copy from shared memory: the server's own work per rectangle (about
// 0.05 µs, put_image_bench) and ours (the renderer looks for the
// rectangles each shape reaches).
inline constexpr qint64 kClippedRectCost = 128;

// Rectangles of pixels whose union covers an area (kCapacity at most).
// Adding a rectangle joins it to the one nearby it wastes least area with
// when that costs less than another rectangle (rectCost), or when the set is
// full; one that overlaps others is cut into the pieces they leave
// uncovered, or joined when that costs less. So the set stays small, its
// rectangles never overlap, and it never allocates.
class DamageRects {
public:
    // Enough that a 4K window's snow or rain need not be joined into boxes
    // that waste more than they save.
    static constexpr int kCapacity = 1024;

    DamageRects() = default;
    explicit DamageRects(qint64 rectCost) : rectCost_(rectCost) {}
    qint64 rectCost() const { return rectCost_; }
    void setRectCost(qint64 rectCost) { rectCost_ = rectCost; }

    void add(const QRect& rect);
    void clear();
    bool isEmpty() const { return count_ == 0; }
    std::span<const QRect> rects() const
    {
        return {rects_.data(), static_cast<std::size_t>(count_)};
    }

private:
    // A grid of square cells over the pixels (the last row and column reach
    // on without end) records which rectangles reach into each cell, so an
    // added rectangle is compared only with those near it: a large window's
    // rain has a couple of hundred rectangles a frame.
    static constexpr int kCellShift = 8;  // cells of 256 x 256 pixels
    static constexpr int kGrid = 16;      // 4096 pixels a side, the last reaching on
    static constexpr int kWords = kCapacity / 64;
    using Mask = std::array<std::uint64_t, kWords>;
    struct Cells {
        int x0, y0, x1, y1;
    };
    static Cells cellsOf(const QRect& r);
    void mark(int i, const Cells& cells, bool on);
    // The rectangles that reach into any cell of `cells`.
    Mask near(const Cells& cells) const;
    int put(const QRect& rect);  // appends; returns its index
    // Adds the parts of `rect` outside the rectangles in `mask` when that
    // costs less than `joinCost` extra pixels; false (nothing added) if not.
    bool addPieces(const QRect& rect, const Mask& mask, qint64 joinCost);

    // Joins rectangle i with every other it overlaps, until none does;
    // returns where the joined rectangle ends up.
    int absorbOverlaps(int i);
    void grow(int i, const QRect& to);
    void remove(int i);

    qint64 rectCost_ = kRectCost;
    std::array<QRect, kCapacity> rects_{};
    std::array<Mask, kGrid * kGrid> cells_{};
    int count_ = 0;
    int last_ = 0;  // where the last rectangle went
};

}  // namespace corvalen
