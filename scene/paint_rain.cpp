/*
 * Paints rain as blue diagonal strokes, one from each random point.
 */
#include "paint_frame.h"

#include "random_point.h"

namespace corvalen {

namespace {
// Blue in the 0x00BBGGRR layout.
constexpr ColorRef kRainBlue = 0xFF0000;
}

void PaintRain(const PaintContext& context)
{
    DrawingSurface& surface = context.surface;
    // 15 drops, plus floorOfProduct of one draw and 10.
    const int drops = static_cast<int>(floorOfProduct(context.random.next(), 10)) + 15;
    for (int i = 1; i <= drops; ++i) {
        // Each drop takes two more draws, x and then y.
        const RandomPoint p = randomPoint(surface, context.random);
        // Both offsets come from the width: every drop falls at 45 degrees.
        const double dx = 0.05 * static_cast<double>(surface.scaleWidth());
        const double dy = 0.05 * static_cast<double>(surface.scaleWidth());
        // Example: at width 800, the stroke ends 40 right of and 40 below its start.
        surface.line(p.x, p.y, static_cast<float>(p.x + dx), static_cast<float>(p.y + dy),
                     kRainBlue);
    }
}

}  // namespace corvalen
