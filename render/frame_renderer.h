#pragma once

#include "disc_stamps.h"
#include "frame_recording.h"
#include "raster_surface.h"

class QImage;

namespace corvalen {

// Draws recorded frames onto images whose device pixel ratio maps the
// frame's scale units (logical pixels) to the image's pixels. It keeps its
// disc stamps from frame to frame, so a steady stream of frames allocates
// nothing.
class FrameRenderer {
public:
    void render(const FrameRecording& frame, QImage& image);

private:
    DiscStamps stamps_;
    // What the surface holds between frames, as a window's would.
    RasterSurface::State state_;
};

}  // namespace corvalen
