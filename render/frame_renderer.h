#pragma once

#include "disc_stamps.h"
#include "frame_recording.h"
#include "raster_surface.h"

#include <QRect>

#include <array>
#include <cstdint>

class QImage;

namespace corvalen {

// Draws recorded frames onto images whose device pixel ratio maps the
// frame's scale units (logical pixels) to the image's pixels. It keeps its
// disc stamps from frame to frame, so a steady stream of frames allocates
// nothing.
class FrameRenderer {
public:
    void render(const FrameRecording& frame, QImage& image);

    // Draws only the pixels of `frame` inside `clip` (image pixels), exactly
    // as a whole render from the state `start` would, so a window can
    // repaint just the area a frame changes, or an exposed part of it.
    void render(const FrameRecording& frame, QImage& image, const QRect& clip,
                const RasterSurface::State& start);
    // The same for several rectangles in turn.
    void render(const FrameRecording& frame, QImage& image, std::span<const QRect> clips,
                const RasterSurface::State& start);
    // The state a frame leaves behind for the next one.
    static RasterSurface::State stateAfter(const FrameRecording& frame,
                                           RasterSurface::State start);

private:
    std::size_t drawDiscRun(std::span<const DrawCall> calls, std::size_t start,
                            RasterSurface& surface);
    bool reachesClip(std::size_t call) const;

    DiscStamps stamps_;
    std::array<std::uint16_t, FrameRecording::kCapacity> order_{};
    // What the surface holds between frames, as a window's would.
    RasterSurface::State state_;
    // The render under way: each call's pixels, and the clip.
    std::array<QRect, FrameRecording::kCapacity> bounds_{};
    QRect clip_;
    bool clipped_ = false;
};

}  // namespace corvalen
