#include "paint_frame.h"

#include "frame_timer.h"
#include "random_point.h"

#include <cmath>

namespace corvalen {

namespace {
constexpr ColorRef kCloudWhite = rgb(255, 255, 255);
constexpr int kClouds = 4;
constexpr int kPuffsPerCloud = 100;
constexpr float kPuffRadius = 8;
constexpr double kFullTurn = 6.28319;
}  // namespace

void PaintClouds(const PaintContext& context)
{
    DrawingSurface& surface = context.surface;
    RandomSource& random = context.random;
    context.timer.setInterval(kCloudyIntervalMs);

    for (int cloud = 1; cloud <= kClouds; ++cloud) {
        const RandomPoint centre = randomPoint(surface, random);
        const float size = random.next() * 10.0f;
        // The fill style is still solid from the sky painted this frame.
        surface.setFillColor(kCloudWhite);
        for (int puff = 1; puff <= kPuffsPerCloud; ++puff) {
            const double angle = static_cast<double>(random.next()) * kFullTurn;
            const float r1 = random.next();
            const float r2 = random.next();
            // Each radius factor is itself random, so puffs crowd the centre
            // of an ellipse 5 * size wide and 3 * size high.
            const float spreadX = size * (5.0f * r1);
            const float spreadY = size * (3.0f * r2);
            const double px = static_cast<double>(centre.x) - std::sin(angle) * spreadX;
            const double py = static_cast<double>(centre.y) - std::cos(angle) * spreadY;
            surface.circle(static_cast<float>(px), static_cast<float>(py), kPuffRadius,
                           kCloudWhite);
        }
    }
}

}  // namespace corvalen
