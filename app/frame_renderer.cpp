/*
 * Replays a recording onto a raster surface over the image, then finish applies any erase still
 * pending.
 */
#include "frame_renderer.h"

#include "frame_recording.h"
#include "raster_surface.h"

namespace corvalen {

void renderFrame(const FrameRecording& frame, QImage& image)
{
    RasterSurface surface(image);
    frame.replay(surface);
    surface.finish();
}

}  // namespace corvalen
