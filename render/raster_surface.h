#pragma once

#include "disc_stamps.h"
#include "drawing_surface.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <span>

namespace corvalen {

// The drawing surface written straight into the pixels of a 32-bit image:
// each circle and line is rasterised row by row with its edges antialiased,
// small one-colour discs are stamped from a cache, and erases wait for the
// next drawing, so a frame that erases twice (cls, then a new background)
// fills its image once.
// The image's device pixel ratio maps scale units to pixels, so high-DPI
// frames stay crisp.
//
// Outlines are one scale unit wide, centred on the shape's edge, as a pen of
// width 1 draws them. A circle of radius 0 is therefore a dot one unit
// across in its outline colour.
class RasterSurface final : public DrawingSurface {
public:
    // The image must be Format_RGB32 (or another 32-bit format, whose alpha
    // is then set opaque); any other depth ends the program.
    RasterSurface(QImage& image, DiscStamps& stamps);

    // The drawing state, which a window's surface keeps from frame to frame.
    struct State {
        ColorRef backColor = 0;
        ColorRef fillColor = 0;
        int fillStyle = 1;  // transparent until a painter asks for filled circles
    };
    State state() const { return state_; }
    void restore(const State& state) { state_ = state; }

    // Carries out an erase that no drawing has needed yet; call it once the
    // frame's last call is made.
    void finish();

    // Limits all drawing and erasing to a rectangle of the image's pixels;
    // the pixels inside come out exactly as an unclipped drawing makes them.
    void setClip(const QRect& pixels);
    // Limits all drawing and erasing to a set of rectangles that do not
    // overlap, each call drawn only into the ones its pixels reach: one pass
    // over the calls, however many rectangles. The set must outlive the
    // drawing; an empty set draws nothing.
    void setClips(std::span<const QRect> pixels);

    void setBackColor(ColorRef c) override;
    float scaleWidth() const override;
    float scaleHeight() const override;
    void setFillStyle(int style) override { state_.fillStyle = style; }
    void setFillColor(ColorRef c) override { state_.fillColor = c; }
    void circle(float x, float y, float radius, ColorRef c) override;
    void cls() override;
    void line(float x1, float y1, float x2, float y2, ColorRef c) override;

private:
    // A circle in pixels: centre, where coverage ends, where the fill meets
    // the outline, and its colours.
    struct Disc {
        float cx, cy;
        float reach;  // a pixel centre nearer than this is touched
        float inner;  // the fill's edge
        bool filled;
        bool oneColour;  // outline and fill alike: the sun, moon, flakes, puffs
        std::uint32_t outline, fill;

        // The run of pixels in row py whose whole square lies inside the fill.
        bool solidRun(int py, int& first, int& last) const;
    };

    void eraseIfPending();
    // Whether pixel rows [top, bottom] lie wholly above or below the clip
    // set (a shape there draws nothing).
    bool outsideClips(float top, float bottom) const;
    // Runs draw() with the clip set to each rectangle of the set that meets
    // the pixels [x0, x1] x [y0, y1], or once with the single clip.
    template <typename Draw>
    void eachClip(int x0, int y0, int x1, int y1, Draw&& draw);
    void drawDisc(const Disc& disc);
    bool stampDisc(const Disc& disc);
    void blitStamp(const DiscStamps::Stamp* stamp, long long left, long long top,
                   std::uint32_t colour);
    std::uint32_t* row(int y) { return bits_ + static_cast<qsizetype>(y) * stride_; }

    DiscStamps& stamps_;
    std::uint32_t* bits_ = nullptr;
    qsizetype stride_ = 0;  // in pixels
    int width_;
    int height_;
    float scale_;
    // The drawn area, right and bottom exclusive: the whole image unless clipped.
    int clipLeft_ = 0;
    int clipTop_ = 0;
    int clipRight_;
    int clipBottom_;
    std::span<const QRect> clips_;
    bool clipSet_ = false;  // clips_ in force rather than the single clip
    int clipsTop_ = 0;      // the rows the clip set spans
    int clipsBottom_ = -1;
    State state_;
    bool erasePending_ = false;
};

}  // namespace corvalen
