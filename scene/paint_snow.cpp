/*
 * Paints snow as filled white discs at random points, each with a radius of 2% of the width.
 */
#include "paint_frame.h"

#include "random_point.h"

namespace corvalen {

namespace {
constexpr ColorRef kSnowWhite = rgb(255, 255, 255);
}

void PaintSnow(const PaintContext& context)
{
    DrawingSurface& surface = context.surface;
    // 30 flakes, plus floorOfProduct of one draw and 20.
    const int flakes = static_cast<int>(floorOfProduct(context.random.next(), 20)) + 30;
    for (int i = 1; i <= flakes; ++i) {
        const RandomPoint p = randomPoint(surface, context.random);
        // The fill is set again before each flake.
        surface.setFillStyle(kFillSolid);
        surface.setFillColor(kSnowWhite);
        surface.circle(p.x, p.y, widthFraction(surface, 0.02), kSnowWhite);
    }
}

}  // namespace corvalen
