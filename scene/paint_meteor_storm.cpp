#include "paint_frame.h"

#include "random_point.h"

namespace corvalen {

namespace {
constexpr ColorRef kMeteorRed = rgb(255, 0, 0);
constexpr ColorRef kMeteorRim = rgb(0, 0, 0);
constexpr ColorRef kFlameRed = 255;
constexpr float kMeteorRadius = 3;
}  // namespace

void PaintMeteorStorm(const PaintContext& context)
{
    DrawingSurface& surface = context.surface;
    const int meteors = static_cast<int>(floorOfProduct(context.random.next(), 20));
    for (int i = 1; i <= meteors; ++i) {
        const RandomPoint p = randomPoint(surface, context.random);
        surface.setFillStyle(kFillSolid);
        surface.setFillColor(kMeteorRed);
        surface.circle(p.x, p.y, kMeteorRadius, kMeteorRim);
    }

    // A small fan of flame rises from the bottom edge on every frame,
    // even when no meteor fell.
    const auto x = static_cast<float>(floorOfProduct(context.random.next(), surface.scaleWidth()));
    const float y = surface.scaleHeight();
    surface.line(x, y, x - 10, y - 5, kFlameRed);
    surface.line(x, y, x + 10, y - 5, kFlameRed);
    surface.line(x, y, x - 4, y - 12, kFlameRed);
    surface.line(x, y, x + 4, y - 12, kFlameRed);
}

}  // namespace corvalen
