/*
 * Paints one tick: it sets the frame interval, erases the surface, then paints the sky and then
 * the weather.
 */
#include "paint_frame.h"

#include "drawing_surface.h"
#include "frame_timer.h"

namespace corvalen {

void PaintFrame(const SceneState& state, const PaintContext& context)
{
    // This is set first so that a later call, such as the clouds' 25 ms, wins.
    context.timer.setInterval(kFrameIntervalMs);
    context.surface.cls();
    // The sky goes first: it sets the solid fill style that the clouds rely on.
    PaintSky(state.timeOfDay, context);
    PaintWeather(state.weather, context);
}

void PaintWeather(WeatherKind weather, const PaintContext& context)
{
    switch (weather) {
    case WeatherKind::Rain: PaintRain(context); break;
    case WeatherKind::Snow: PaintSnow(context); break;
    case WeatherKind::Clear: break;  // the sky alone
    case WeatherKind::Armageddon: PaintMeteorStorm(context); break;
    case WeatherKind::Cloudy: PaintClouds(context); break;
    }
}

}  // namespace corvalen
