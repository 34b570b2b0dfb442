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

int FrameRenderer::stripRows(const QImage& image)
{
    const qsizetype bytes = image.bytesPerLine();
    if (bytes <= 0 || image.sizeInBytes() <= 2 * kStripBytes)
        return image.height();
    return static_cast<int>(std::max<qsizetype>(64, kStripBytes / bytes));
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
                           const RasterSurface::State& start, bool disjoint)
{
    const QRect whole = image.rect();
    pieceCount_ = 0;
    bool fits = true;
    bool wholeImage = false;
    qsizetype area = 0;  // at most; overlaps count twice
    for (const QRect& clip : clips) {
        const QRect inside = clip.intersected(whole);
        wholeImage = wholeImage || inside == whole;
        if (inside.isEmpty() || !fits)
            continue;
        area += static_cast<qsizetype>(inside.width()) * inside.height();
        if (!disjoint)
            fits = addOutside(inside, 0, pieceCount_);
        else if ((fits = pieceCount_ < static_cast<int>(kClipCapacity)))
            pieces_[static_cast<std::size_t>(pieceCount_++)] = inside;
    }
    if (!wholeImage && fits && pieceCount_ == 0)
        return;  // nothing of the image to draw
    if (wholeImage || fits) {
        const std::span<const QRect> pieces(pieces_.data(), static_cast<std::size_t>(pieceCount_));
        // Strips pay where the area drawn is larger than the cache, not
        // for a few shapes, which would be looked at once a strip.
        const bool large = wholeImage || area * 4 > 2 * kStripBytes;
        const int rows = large ? stripRows(image) : image.height();
        if (rows >= image.height()) {
            RasterSurface surface(image, stamps_);
            surface.restore(start);
            if (!wholeImage)
                surface.setClips(pieces);
            frame.replay(surface);
            surface.finish();
            return;
        }
        // A large image a strip of rows at a time: each pixel's erase and
        // drawing meet in the cache rather than each going out to memory.
        for (int top = 0; top < image.height(); top += rows) {
            const QRect strip(0, top, image.width(), std::min(rows, image.height() - top));
            std::size_t count = 0;
            if (wholeImage) {
                stripPieces_[count++] = strip;
            } else {
                for (const QRect& piece : pieces)
                    if (piece.top() <= strip.bottom() && piece.bottom() >= strip.top())
                        stripPieces_[count++] = piece.intersected(strip);
                if (count == 0)
                    continue;
            }
            RasterSurface surface(image, stamps_);
            surface.restore(start);
            surface.setClips(std::span<const QRect>(stripPieces_.data(), count));
            frame.replay(surface);
            surface.finish();
        }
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
