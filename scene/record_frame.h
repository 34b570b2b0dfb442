#pragma once

namespace corvalen {

class FrameRecording;
class FrameTimer;
class RandomSource;
struct SceneState;

// Makes one frame: the recording starts afresh at the surface's size and the
// scene is painted into it. The program's frame loop and corvalen-frame both
// make their frames here, so a picture saved to a file is the picture shown.
void RecordFrame(FrameRecording& frame, float width, float height, const SceneState& scene,
                 FrameTimer& timer, RandomSource& random);

}  // namespace corvalen
