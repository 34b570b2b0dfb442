#include "frame_renderer.h"

#include "frame_damage.h"

#include <QImage>

namespace corvalen {

using Op = DrawCall::Op;

void FrameRenderer::render(const FrameRecording& frame, QImage& image)
{
    RasterSurface surface(image, stamps_);
    surface.restore(state_);
    frame.replay(surface);
    surface.finish();
    state_ = surface.state();
}

RasterSurface::State FrameRenderer::stateAfter(const FrameRecording& frame,
                                               RasterSurface::State start)
{
    for (const DrawCall& call : frame.calls()) {
        switch (call.op) {
        case Op::BackColor: start.backColor = call.color; break;
        case Op::FillStyle: start.fillStyle = call.value; break;
        case Op::FillColor: start.fillColor = call.color; break;
        default: break;
        }
    }
    return start;
}

void FrameRenderer::render(const FrameRecording& frame, QImage& image, std::span<const QRect> clips,
                           const RasterSurface::State& start)
{
    const std::span<const DrawCall> calls = frame.calls();
    const QRect whole = image.rect();
    const auto scale = static_cast<float>(image.devicePixelRatio());
    for (std::size_t i = 0; i < calls.size(); ++i)
        bounds_[i] = shapePixels(calls[i], scale, whole);
    for (const QRect& clip : clips) {
        const QRect inside = clip.intersected(whole);
        if (inside.isEmpty())
            continue;
        RasterSurface surface(image, stamps_);
        surface.restore(start);
        surface.setClip(inside);
        for (std::size_t i = 0; i < calls.size(); ++i) {
            // A shape that cannot reach the clip is passed over; calls that
            // draw nothing (no bounds) are always made.
            if (inside == whole || bounds_[i].isNull() || bounds_[i].intersects(inside))
                replayCall(calls[i], surface, nullptr);
        }
        surface.finish();
    }
}

}  // namespace corvalen
