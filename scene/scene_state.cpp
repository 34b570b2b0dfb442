/*
 * Draws the random scene: the weather first, then the time of day, one value from the source for
 * each.
 */
#include "scene_state.h"

#include "random_source.h"

namespace corvalen {

void PickRandomScene(SceneState& state, RandomSource& random)
{
    state.weather = static_cast<WeatherKind>(floorOfProduct(random.next(), kWeatherKinds));
    state.timeOfDay = static_cast<TimeOfDay>(floorOfProduct(random.next(), kTimesOfDay));
}

}  // namespace corvalen
