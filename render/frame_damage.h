#pragma once

#include "color_ref.h"
#include "damage_rects.h"
#include "shape_cover.h"

#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <span>

namespace corvalen {

class FrameRecording;

// Whether presenting the whole window of `pixels` costs no more than
// presenting the rectangles (inside it, not overlapping), each costing
// `rectCost` besides its pixels.
bool wholeWindowCostsNoMore(std::span<const QRect> rects, QSize pixels, qint64 rectCost);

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
