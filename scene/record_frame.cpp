/*
 * Restarts the recording at the given size, then paints the scene into it with the same timer and
 * random source.
 */
#include "record_frame.h"

#include "frame_recording.h"
#include "paint_frame.h"

namespace corvalen {

void RecordFrame(FrameRecording& frame, float width, float height, const SceneState& scene,
                 FrameTimer& timer, RandomSource& random)
{
    frame.beginFrame(width, height);
    PaintFrame(scene, {frame, timer, random});
}

}  // namespace corvalen
