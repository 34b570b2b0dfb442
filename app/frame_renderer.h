#pragma once

class QImage;

namespace corvalen {

class FrameRecording;

// Draws a recorded frame onto an image whose device pixel ratio maps the
// frame's scale units (logical pixels) to the image's pixels.
void renderFrame(const FrameRecording& frame, QImage& image);

}  // namespace corvalen
