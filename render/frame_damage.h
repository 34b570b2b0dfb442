#pragma once

#include "color_ref.h"

#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <span>

namespace corvalen {

class FrameRecording;
struct DrawCall;

// The pixels of `window` a circle or line can touch when drawn at `scale`
// pixels to the unit (empty for other calls, the whole window when its
// numbers are unusable).
QRect shapePixels(const DrawCall& call, float scale, const QRect& window);

// At most this many rectangles cover one shape's pixels.
inline constexpr int kMaxShapeRects = 16;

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

// Rectangles inside `window` that together cover every pixel the shape can
// touch, written to `out`; returns how many. A circle is its box, or a stack
// of bands that follow its outline, and a slanted line a run of bands along
// it, as many as pay for themselves when each rectangle costs `rectCost`
// pixels; other calls have none.
int shapeCover(const DrawCall& call, float scale, const QRect& window,
               std::span<QRect, kMaxShapeRects> out, qint64 rectCost = kRectCost);

// Whether presenting the whole window of `pixels` costs no more than
// presenting the rectangles (inside it, not overlapping), each costing
// `rectCost` besides its pixels.
bool wholeWindowCostsNoMore(std::span<const QRect> rects, QSize pixels, qint64 rectCost);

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

// Works out which pixels a new frame changes on the screen: where the shapes
// of the picture on screen and of the new frame lie, since everything else
// is the background both erase to. The whole area changes when the
// background colour, the size or the pixel ratio does, or when a frame does
// not erase. Pixels are those of an image whose device pixel ratio maps the
// frame's units, as the renderer draws them.
class FrameDamage {
public:
    // `rectCost`: what the presenter pays for each rectangle, in pixels.
    explicit FrameDamage(qint64 rectCost = kRectCost)
        : rectCost_(rectCost), pictures_{Picture(rectCost), Picture(rectCost)}, changed_(rectCost)
    {
    }

    // Takes in the next frame; changed() then holds the area to repaint.
    void setFrame(const FrameRecording& frame, QSize pixels, double ratio);
    std::span<const QRect> changed() const { return changed_.rects(); }

    // The changed area, or the whole window, was repainted at this size and
    // pixel ratio: the screen shows the frame.
    void shown(QSize pixels, double ratio);
    // Only part of it was: the screen may show parts of both pictures.
    void partlyShown(QSize pixels, double ratio);
    // What is on screen is unknown: the next frame changes everything.
    void forget() { onScreen().known = false; }
    // The presenter's cost of a rectangle changed (it can send them another
    // way); the next frame changes everything.
    void setRectCost(qint64 rectCost)
    {
        rectCost_ = rectCost;
        for (DamageRects* rects : {&pictures_[0].shapes, &pictures_[1].shapes, &changed_})
            rects->setRectCost(rectCost);
        forget();
    }
    qint64 rectCost() const { return rectCost_; }

private:
    struct Picture {
        explicit Picture(qint64 rectCost) : shapes(rectCost) {}
        DamageRects shapes;
        ColorRef background = 0;
        QSize pixels;
        double ratio = 0;
        bool known = false;  // false: the background is not one colour
        // The shapes drawn since the erase, with how each circle is filled,
        // as a 64-bit hash: equal hashes mean the same picture.
        std::uint64_t fingerprint = 0;
        bool oneFrame = true;  // false: parts of several frames, no one fingerprint
        // The first shapes after the erase, kept apart from `shapes`, each
        // with its own hash: a sky's sun or moon, the same frame after frame.
        static constexpr int kLeading = 4;
        int leading = 0;
        int shapeCount = 0;  // circles and lines drawn since the erase
        std::array<std::uint64_t, kLeading> leadingShape{};
        // Shape k's rectangles: leadingRect[leadingFirst[k], leadingFirst[k + 1]).
        std::array<int, kLeading + 1> leadingFirst{};
        std::array<QRect, kLeading * kMaxShapeRects> leadingRect{};
        // The rectangles of the leading shapes from the k-th on.
        std::span<const QRect> leadingRects(int k) const
        {
            const int first = leadingFirst[static_cast<std::size_t>(k)];
            return {
                leadingRect.data() + first,
                static_cast<std::size_t>(leadingFirst[static_cast<std::size_t>(leading)] - first)};
        }
    };

    qint64 rectCost_;
    // What the screen shows and the frame being taken in; shown() swaps
    // their roles rather than copying a picture's rectangles.
    std::array<Picture, 2> pictures_;
    int screenAt_ = 0;
    bool fresh_ = false;  // a frame taken in and not yet shown
    Picture& onScreen() { return pictures_[static_cast<std::size_t>(screenAt_)]; }
    Picture& incoming() { return pictures_[static_cast<std::size_t>(1 - screenAt_)]; }
    // The fill state one frame leaves to the next, as the renderer keeps it.
    int fillStyle_ = 1;
    ColorRef fillColor_ = 0;
    DamageRects changed_;
};

}  // namespace corvalen
