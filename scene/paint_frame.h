#pragma once

#include "scene_state.h"

namespace corvalen {

class DrawingSurface;
class FrameTimer;
class RandomSource;

// What a painter works with: it keeps nothing of its own between frames.
struct PaintContext {
    DrawingSurface& surface;
    FrameTimer& timer;
    RandomSource& random;
};

// One tick: erases the surface and paints the whole scene afresh.
void PaintFrame(const SceneState& state, const PaintContext& context);

void PaintSky(TimeOfDay time, const PaintContext& context);
void PaintWeather(WeatherKind weather, const PaintContext& context);

void PaintRain(const PaintContext& context);
void PaintSnow(const PaintContext& context);
void PaintMeteorStorm(const PaintContext& context);
void PaintClouds(const PaintContext& context);

inline constexpr int kFrameIntervalMs = 10;
inline constexpr int kCloudyIntervalMs = 25;

}  // namespace corvalen
