#pragma once

#include "drawing_surface.h"

#include <QImage>

#include <cstdint>

namespace corvalen {

// The drawing surface written straight into the pixels of a 32-bit image:
// each circle and line is rasterised row by row with its edges antialiased,
// and an erase followed by another erase costs one fill. The image's device
// pixel ratio maps scale units to pixels, so high-DPI frames stay crisp.
//
// Outlines are one scale unit wide, centred on the shape's edge, as a pen of
// width 1 draws them. A circle of radius 0 is therefore a dot one unit
// across in its outline colour.
class RasterSurface final : public DrawingSurface {
public:
    // The image must be Format_RGB32 (or another opaque 32-bit format).
    explicit RasterSurface(QImage& image);

    // Carries out an erase that no drawing has needed yet.
    void finish();

    void setBackColor(ColorRef c) override;
    float scaleWidth() const override;
    float scaleHeight() const override;
    void setFillStyle(int style) override { fillStyle_ = style; }
    void setFillColor(ColorRef c) override { fillColor_ = c; }
    void circle(float x, float y, float radius, ColorRef c) override;
    void cls() override { erasePending_ = true; }
    void line(float x1, float y1, float x2, float y2, ColorRef c) override;

private:
    void eraseIfPending();
    std::uint32_t* row(int y) { return bits_ + static_cast<qsizetype>(y) * stride_; }

    QImage& image_;
    std::uint32_t* bits_;
    qsizetype stride_;  // in pixels
    int width_;
    int height_;
    float scale_;
    ColorRef backColor_ = 0;
    ColorRef fillColor_ = 0;
    int fillStyle_ = 1;  // transparent until a painter asks for filled circles
    bool erasePending_ = false;
};

}  // namespace corvalen
