#include "frame_renderer.h"

#include <QImage>

#include <algorithm>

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

bool FrameRenderer::addOutside(const QRect& r, int first, int limit)
{
    for (int i = first; i < limit; ++i) {
        const QRect& o = pieces_[static_cast<std::size_t>(i)];
        // Written out: QRect::intersects is not inlined, and this runs for
        // every pair of rectangles.
        if (o.left() > r.right() || r.left() > o.right() || o.top() > r.bottom() ||
            r.top() > o.bottom())
            continue;
        // What lies above and below o, then beside it.
        const int top = std::max(r.top(), o.top()), bottom = std::min(r.bottom(), o.bottom());
        if (r.top() < o.top() &&
            !addOutside(QRect(QPoint(r.left(), r.top()), QPoint(r.right(), o.top() - 1)), i + 1,
                        limit))
            return false;
        if (r.bottom() > o.bottom() &&
            !addOutside(QRect(QPoint(r.left(), o.bottom() + 1), QPoint(r.right(), r.bottom())),
                        i + 1, limit))
            return false;
        if (r.left() < o.left() &&
            !addOutside(QRect(QPoint(r.left(), top), QPoint(o.left() - 1, bottom)), i + 1, limit))
            return false;
        if (r.right() > o.right() &&
            !addOutside(QRect(QPoint(o.right() + 1, top), QPoint(r.right(), bottom)), i + 1, limit))
            return false;
        return true;
    }
    if (pieceCount_ == static_cast<int>(kClipCapacity))
        return false;
    pieces_[static_cast<std::size_t>(pieceCount_++)] = r;
    return true;
}

void FrameRenderer::render(const FrameRecording& frame, QImage& image, std::span<const QRect> clips,
                           const RasterSurface::State& start)
{
    const QRect whole = image.rect();
    pieceCount_ = 0;
    bool fits = true;
    bool wholeImage = false;
    for (const QRect& clip : clips) {
        const QRect inside = clip.intersected(whole);
        wholeImage = wholeImage || inside == whole;
        if (!inside.isEmpty() && fits)
            fits = addOutside(inside, 0, pieceCount_);
    }
    if (!wholeImage && fits && pieceCount_ == 0)
        return;  // nothing of the image to draw
    if (wholeImage || fits) {
        RasterSurface surface(image, stamps_);
        surface.restore(start);
        if (!wholeImage)
            surface.setClips(
                std::span<const QRect>(pieces_.data(), static_cast<std::size_t>(pieceCount_)));
        frame.replay(surface);
        surface.finish();
        return;
    }
    // Too many pieces: each rectangle on its own (each pass erases its own
    // pixels before drawing, so overlaps come out right too).
    for (const QRect& clip : clips) {
        RasterSurface surface(image, stamps_);
        surface.restore(start);
        surface.setClip(clip.intersected(whole));
        frame.replay(surface);
        surface.finish();
    }
}

}  // namespace corvalen
