#pragma once

#include "drawing_surface.h"
#include "random_source.h"

namespace corvalen {

struct RandomPoint {
    float x;
    float y;
};

// A whole-number point inside the surface: x is drawn before y, and each
// reads the surface's current size afresh.
inline RandomPoint randomPoint(DrawingSurface& surface, RandomSource& random)
{
    const auto x = static_cast<float>(floorOfProduct(random.next(), surface.scaleWidth()));
    const auto y = static_cast<float>(floorOfProduct(random.next(), surface.scaleHeight()));
    return {x, y};
}

// A size proportional to the width, rounded to single precision as drawn.
inline float widthFraction(DrawingSurface& surface, double fraction)
{
    return static_cast<float>(static_cast<double>(surface.scaleWidth()) * fraction);
}

}  // namespace corvalen
