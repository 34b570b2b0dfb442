#include "paint_frame.h"

#include "random_point.h"

namespace corvalen {

namespace {

constexpr ColorRef kDaySky = rgb(0, 255, 255);
constexpr ColorRef kSun = rgb(255, 255, 0);
constexpr ColorRef kNightSky = rgb(0, 0, 0);
constexpr ColorRef kMoon = rgb(255, 255, 128);
constexpr ColorRef kEveningSky = rgb(255, 128, 0);
constexpr ColorRef kSettingSun = rgb(255, 192, 0);

// A filled circle whose centre and radius are all fractions of the width,
// so the sun and moon move and scale with the width alone.
void celestialCircle(DrawingSurface& surface, double cx, double cy, double radius, ColorRef outline)
{
    const float x = widthFraction(surface, cx);
    const float y = widthFraction(surface, cy);
    const float r = widthFraction(surface, radius);
    surface.circle(x, y, r, outline);
}

}  // namespace

void PaintSky(TimeOfDay time, const PaintContext& context)
{
    DrawingSurface& surface = context.surface;
    switch (time) {
    case TimeOfDay::Day:
    case TimeOfDay::RandomDay:
        surface.setBackColor(kDaySky);
        surface.setFillStyle(kFillSolid);
        surface.setFillColor(kSun);
        celestialCircle(surface, 0.8, 0.2, 0.12, kSun);
        break;
    case TimeOfDay::Night:
    case TimeOfDay::RandomNight:
        surface.setBackColor(kNightSky);
        surface.setFillStyle(kFillSolid);
        surface.setFillColor(kMoon);
        celestialCircle(surface, 0.8, 0.2, 0.1, kMoon);
        // A black disc a little to the right leaves a crescent.
        surface.setFillColor(kNightSky);
        celestialCircle(surface, 0.85, 0.2, 0.1, kNightSky);
        break;
    case TimeOfDay::Evening:
        surface.setBackColor(kEveningSky);
        surface.setFillStyle(kFillSolid);
        surface.setFillColor(kSettingSun);
        // Outlined in the sky's colour, so only the golden fill stands out.
        celestialCircle(surface, 0.45, 0.95, 0.1, kEveningSky);
        break;
    }
}

}  // namespace corvalen
