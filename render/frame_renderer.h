#pragma once

#include "disc_stamps.h"
#include "frame_recording.h"
#include "raster_surface.h"

#include <QRect>

#include <array>
#include <span>

class QImage;

namespace corvalen {

// Draws recorded frames onto images whose device pixel ratio maps the
// frame's scale units (logical pixels) to the image's pixels. It keeps its
// disc stamps from frame to frame, so a steady stream of frames allocates
// nothing.
class FrameRenderer {
public:
    void render(const FrameRecording& frame, QImage& image);

    // Draws only the pixels of `frame` inside the union of `clips` (image
    // pixels), exactly as a whole render from the state `start` would, so a
    // window can repaint just the area a frame changes, or an exposed part.
    // One pass over the calls draws each only into the rectangles it
    // reaches, so many small rectangles cost no more than one covering the
    // same pixels. Rectangles may overlap, touch or lie outside the image;
    // `disjoint` says they do not overlap (a changed area's), which saves
    // cutting them apart.
    void render(const FrameRecording& frame, QImage& image, std::span<const QRect> clips,
                const RasterSurface::State& start, bool disjoint = false);
    void render(const FrameRecording& frame, QImage& image, const QRect& clip,
                const RasterSurface::State& start)
    {
        render(frame, image, std::span<const QRect>(&clip, 1), start);
    }
    // The state a frame leaves behind for the next one.
    static RasterSurface::State stateAfter(const FrameRecording& frame, RasterSurface::State start);

    // Rectangles drawn in one pass, once cut so that none overlaps; more
    // are drawn one pass each.
    static constexpr std::size_t kClipCapacity = 1024;

private:
    // Rows drawn at a time: a strip of about kStripBytes, or the whole image
    // when it is small.
    static constexpr qsizetype kStripBytes = 2 * 1024 * 1024;
    static int stripRows(const QImage& image);

    // Cuts r into pieces outside out_[0, limit) and appends them from
    // count_; false when they do not fit.
    bool addOutside(const QRect& r, int first, int limit);

    DiscStamps stamps_;
    // What the surface holds between frames, as a window's would.
    RasterSurface::State state_;
    // The clip rectangles without overlaps.
    std::array<QRect, kClipCapacity> pieces_{};
    int pieceCount_ = 0;
    std::array<QRect, kClipCapacity> stripPieces_{};  // the pieces in one strip
};

}  // namespace corvalen
