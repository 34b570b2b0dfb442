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

// A few rectangles of pixels whose union covers an area (32 at most). Adding a rectangle
// joins it to the one it wastes least area with when it lies close, or when
// the set is full, so the set stays small and never allocates.
class DamageRects {
public:
    static constexpr int kCapacity = 32;

    void add(const QRect& rect);
    void clear() { count_ = 0; }
    bool isEmpty() const { return count_ == 0; }
    std::span<const QRect> rects() const
    {
        return {rects_.data(), static_cast<std::size_t>(count_)};
    }

private:
    // Joins rectangle i with every other it overlaps, until none does;
    // returns where the joined rectangle ends up.
    int absorbOverlaps(int i);
    void remove(int i)
    {
        rects_[static_cast<std::size_t>(i)] = rects_[static_cast<std::size_t>(--count_)];
    }

    std::array<QRect, kCapacity> rects_{};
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
    // Takes in the next frame; changed() then holds the area to repaint.
    void setFrame(const FrameRecording& frame, QSize pixels, double ratio);
    std::span<const QRect> changed() const { return changed_.rects(); }

    // The changed area, or the whole window, was repainted at this size and
    // pixel ratio: the screen shows the frame.
    void shown(QSize pixels, double ratio);
    // Only part of it was: the screen may show parts of both pictures.
    void partlyShown(QSize pixels, double ratio);
    // What is on screen is unknown: the next frame changes everything.
    void forget() { screen_.known = false; }

private:
    struct Picture {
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
        std::array<std::uint64_t, kLeading> leadingShape{};
        std::array<QRect, kLeading> leadingRect{};
    };

    Picture screen_;
    Picture frame_;
    // The fill state one frame leaves to the next, as the renderer keeps it.
    int fillStyle_ = 1;
    ColorRef fillColor_ = 0;
    DamageRects changed_;
};

}  // namespace corvalen
