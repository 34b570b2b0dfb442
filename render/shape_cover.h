#pragma once

#include "damage_rects.h"

#include <QRect>

#include <span>

namespace corvalen {

struct DrawCall;

// The pixels of `window` a circle or line can touch when drawn at `scale`
// pixels to the unit (empty for other calls, the whole window when its
// numbers are unusable).
QRect shapePixels(const DrawCall& call, float scale, const QRect& window);

// At most this many rectangles cover one shape's pixels.
inline constexpr int kMaxShapeRects = 16;

// Rectangles inside `window` that together cover every pixel the shape can
// touch, written to `out`; returns how many. A circle is its box, or a stack
// of bands that follow its outline, and a slanted line a run of bands along
// it, as many as pay for themselves when each rectangle costs `rectCost`
// pixels; other calls have none.
int shapeCover(const DrawCall& call, float scale, const QRect& window,
               std::span<QRect, kMaxShapeRects> out, qint64 rectCost = kRectCost);

}  // namespace corvalen
