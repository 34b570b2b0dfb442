#include "frame_renderer.h"

#include "frame_recording.h"
#include "painter_surface.h"

#include <QImage>
#include <QPainter>

namespace corvalen {

void renderFrame(const FrameRecording& frame, QImage& image)
{
    QPainter painter(&image);
    PainterSurface surface(painter, image.deviceIndependentSize());
    frame.replay(surface);
}

}  // namespace corvalen
