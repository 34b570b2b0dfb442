#include "frame_renderer.h"

#include "frame_damage.h"

#include <QImage>
#include <QRect>

#include <algorithm>

namespace corvalen {

namespace {

using Op = DrawCall::Op;

// Above this size the image no longer stays in the cache while shapes land
// at random rows, so drawing them top to bottom pays for the sorting.
constexpr qsizetype kSortAboveBytes = 1024 * 1024;

// A filled circle outlined in its own fill colour: one solid colour.
bool isSolidDisc(const DrawCall& call, const RasterSurface::State& state)
{
    return call.op == Op::Circle && state.fillStyle == kFillSolid && state.fillColor == call.color;
}

}  // namespace

void FrameRenderer::render(const FrameRecording& frame, QImage& image)
{
    render(frame, image, image.rect(), state_);
    state_ = stateAfter(frame, state_);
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
    start.erasePending = false;  // a frame's erase is done by its end
    return start;
}

void FrameRenderer::render(const FrameRecording& frame, QImage& image, const QRect& clip,
                           const RasterSurface::State& start)
{
    render(frame, image, std::span<const QRect>(&clip, 1), start);
}

void FrameRenderer::render(const FrameRecording& frame, QImage& image,
                           std::span<const QRect> clips, const RasterSurface::State& start)
{
    const std::span<const DrawCall> calls = frame.calls();
    const QRect whole = image.rect();
    const auto scale = static_cast<float>(image.devicePixelRatio());
    // Each shape's pixels, worked out once for all the clips.
    for (std::size_t i = 0; i < calls.size(); ++i)
        bounds_[i] = shapePixels(calls[i], scale, whole);
    const bool sortRuns = image.sizeInBytes() > kSortAboveBytes;
    for (const QRect& clip : clips) {
        RasterSurface surface(image, stamps_);
        surface.restore(start);
        surface.setClip(clip);
        // Clipped, a shape that cannot reach the clip is passed over.
        clip_ = clip.intersected(whole);
        clipped_ = clip_ != whole;
        if (clip_.isEmpty())
            continue;
        for (std::size_t i = 0; i < calls.size();) {
            if (sortRuns && isSolidDisc(calls[i], surface.state())) {
                i = drawDiscRun(calls, i, surface);
                continue;
            }
            if (reachesClip(i))
                replayCall(calls[i], surface, nullptr);
            ++i;
        }
        surface.finish();
    }
}

// Discs of one colour laid over each other give the same pixels in any
// order, so a run of them (a cloud's puffs, the snowflakes) is drawn sorted
// from top to bottom. Returns the index after the run.
std::size_t FrameRenderer::drawDiscRun(std::span<const DrawCall> calls, std::size_t start,
                                       RasterSurface& surface)
{
    const ColorRef colour = calls[start].color;
    std::size_t count = 0;
    std::size_t end = start;
    for (; end < calls.size(); ++end) {
        const DrawCall& call = calls[end];
        const bool keepsColour = (call.op == Op::FillColor && call.color == colour) ||
                                 (call.op == Op::FillStyle && call.value == kFillSolid);
        if (call.op == Op::Circle && call.color == colour) {
            if (reachesClip(end))
                order_[count++] = static_cast<std::uint16_t>(end);
        }
        else if (!keepsColour)
            break;
    }
    std::sort(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(count),
              [&calls](std::uint16_t a, std::uint16_t b) { return calls[a].y1 < calls[b].y1; });
    for (std::size_t k = 0; k < count; ++k)
        replayCall(calls[order_[k]], surface, nullptr);
    return end;
}

bool FrameRenderer::reachesClip(std::size_t call) const
{
    // Calls that draw nothing have no bounds and must always be made.
    return !clipped_ || bounds_[call].isNull() || bounds_[call].intersects(clip_);
}

}  // namespace corvalen
