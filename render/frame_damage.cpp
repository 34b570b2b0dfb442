#include "frame_damage.h"

#include "frame_recording.h"
#include "rect_math.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace corvalen {

using rect_math::area;

namespace {

using Op = DrawCall::Op;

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

}  // namespace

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
