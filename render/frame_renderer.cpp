#include "frame_renderer.h"

#include <QImage>

namespace corvalen {

void FrameRenderer::render(const FrameRecording& frame, QImage& image)
{
    RasterSurface surface(image, stamps_);
    surface.restore(state_);
    frame.replay(surface);
    surface.finish();
    state_ = surface.state();
}

}  // namespace corvalen
