#pragma once

#include "color_ref.h"

namespace corvalen {

// The window's client area as the painters see it. Coordinates are in the
// surface's scale units, origin top-left, y downwards.
class DrawingSurface {
public:
    virtual ~DrawingSurface() = default;

    // Makes c the background colour and erases the whole area to it.
    virtual void setBackColor(ColorRef c) = 0;
    // Read afresh at every use: the window may have been resized meanwhile.
    virtual float scaleWidth() const = 0;
    virtual float scaleHeight() const = 0;
    // 0 means later circles are filled with the fill colour.
    virtual void setFillStyle(int style) = 0;
    virtual void setFillColor(ColorRef c) = 0;
    // A full circle outlined in c, filled while the fill style is 0.
    virtual void circle(float x, float y, float radius, ColorRef c) = 0;
    // Erases all drawing to the background colour.
    virtual void cls() = 0;
    virtual void line(float x1, float y1, float x2, float y2, ColorRef c) = 0;
};

// Fill style 0: circles drawn after it are filled.
inline constexpr int kFillSolid = 0;

}  // namespace corvalen
