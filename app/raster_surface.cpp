/*
 * Rasterises drawing calls straight into a 32-bit image, in pixels got by multiplying scale units
 * by the device pixel ratio. Erases are deferred: cls and setBackColor only mark the image, and
 * the next draw call or finish does a single fill, so erases in a row cost one. Circles and lines
 * are walked row by row. Each pixel gets a coverage from 0 to 1 from its centre's distance to the
 * shape, and the colour is blended by that coverage. A shape with a coordinate that is not finite
 * or lies beyond 1e8 pixels is dropped.
 */
#include "raster_surface.h"

#include <algorithm>
#include <cmath>

namespace corvalen {

namespace {

constexpr std::uint32_t toPixel(ColorRef c)
{
    // The alpha byte is always forced to opaque.
    return 0xFF000000u | (static_cast<std::uint32_t>(redOf(c)) << 16) |
           (static_cast<std::uint32_t>(greenOf(c)) << 8) | static_cast<std::uint32_t>(blueOf(c));
}

float coverage(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Lays src over dst with the given coverage (0 to 1).
inline void blend(std::uint32_t& dst, std::uint32_t src, float cover)
{
    if (cover >= 1.0f) {
        dst = src;
        return;
    }
    // Coverage becomes a weight out of 256, rounded: 0.5 gives 128, half source and half
    // destination. Below about 0.002 it rounds to 0 and the pixel stays as it was.
    const auto a = static_cast<std::uint32_t>(cover * 256.0f + 0.5f);
    if (a == 0)
        return;
    const std::uint32_t b = 256 - a;
    // Red and blue blend in one multiply. Because a + b = 256, each channel's weighted sum stays
    // within 16 bits, so blue never spills into red, and the shift by 8 brings both back into
    // place.
    const std::uint32_t rb = (((src & 0xFF00FFu) * a + (dst & 0xFF00FFu) * b) >> 8) & 0xFF00FFu;
    const std::uint32_t g = (((src & 0x00FF00u) * a + (dst & 0x00FF00u) * b) >> 8) & 0x00FF00u;
    dst = 0xFF000000u | rb | g;
}

// Flooring before the cast rounds negatives down: -0.5 gives -1, where a plain cast would give 0.
int floorToInt(float v) { return static_cast<int>(std::floor(v)); }

// Keeps the arithmetic of a far-off or huge shape inside int range; such a
// shape is clipped to the image anyway.
constexpr float kFar = 1e8f;
bool usable(float v) { return std::isfinite(v) && std::abs(v) < kFar; }

}  // namespace

// Rows may be padded beyond width * 4 bytes, so pixels are addressed through the stride, not the
// width.
RasterSurface::RasterSurface(QImage& image)
    : image_(image),
      bits_(reinterpret_cast<std::uint32_t*>(image.bits())),
      stride_(image.bytesPerLine() / 4),
      width_(image.width()),
      height_(image.height()),
      scale_(static_cast<float>(image.devicePixelRatio()))
{
}

// Width in scale units: 418 pixels at a ratio of 2 give 209.
float RasterSurface::scaleWidth() const { return static_cast<float>(width_) / scale_; }
float RasterSurface::scaleHeight() const { return static_cast<float>(height_) / scale_; }

void RasterSurface::setBackColor(ColorRef c)
{
    backColor_ = c;
    erasePending_ = true;
}

void RasterSurface::eraseIfPending()
{
    if (!erasePending_)
        return;
    erasePending_ = false;
    image_.fill(toPixel(backColor_));
}

void RasterSurface::finish() { eraseIfPending(); }

void RasterSurface::circle(float x, float y, float radius, ColorRef c)
{
    eraseIfPending();
    const float s = scale_;
    const float cx = x * s;
    const float cy = y * s;
    // A negative radius is drawn as its magnitude.
    const float r = std::abs(radius) * s;
    if (!usable(cx) || !usable(cy) || !usable(r))
        return;
    const float half = 0.5f * s;           // half the pen's width
    // The extra 0.5 reaches a pixel whose centre lies just outside the pen but whose square still
    // overlaps it.
    const float outer = r + half + 0.5f;   // a pixel centre nearer than this is touched
    const float inner = r - half;          // where the fill meets the outline
    const bool filled = fillStyle_ == kFillSolid;
    const std::uint32_t outline = toPixel(c);
    const std::uint32_t fill = toPixel(fillColor_);

    const int y0 = std::max(0, floorToInt(cy - outer));
    const int y1 = std::min(height_ - 1, floorToInt(cy + outer));
    for (int py = y0; py <= y1; ++py) {
        const float dy = static_cast<float>(py) + 0.5f - cy;
        const float reach2 = outer * outer - dy * dy;
        if (reach2 <= 0)
            continue;
        const float reach = std::sqrt(reach2);
        // These are the first and last columns whose centres lie within reach of cx. With cx 10
        // and reach 2.3 they are columns 8 to 11, whose centres 8.5 and 11.5 are 1.5 away.
        const int x0 = std::max(0, floorToInt(cx - reach - 0.5f) + 1);
        const int x1 = std::min(width_ - 1, floorToInt(cx + reach - 0.5f));

        // Pixels whose whole square lies inside the fill: one run, no blending.
        int solid0 = 1, solid1 = 0;
        // A pixel centre within inner - 0.5 has fill coverage exactly 1, so the fill there hides
        // the outline completely and can be written without blending.
        const float solidRadius = inner - 0.5f;
        if (filled && solidRadius > 0) {
            const float in2 = solidRadius * solidRadius - dy * dy;
            if (in2 > 0) {
                const float in = std::sqrt(in2);
                solid0 = floorToInt(cx - in - 0.5f) + 1;
                solid1 = floorToInt(cx + in - 0.5f);
            }
        }

        std::uint32_t* line = row(py);
        for (int px = x0; px <= x1; ++px) {
            if (px >= solid0 && px <= solid1) {
                const int end = std::min(solid1, x1);
                std::fill(line + px, line + end + 1, fill);
                // The loop's increment resumes right after the run.
                px = end;
                continue;
            }
            const float dx = static_cast<float>(px) + 0.5f - cx;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Each coverage is a one-pixel ramp. The ring is 1 up to r + half - 0.5 and 0 beyond r
            // + half + 0.5, and the inside is likewise centred on the inner edge.
            const float ring = coverage(r + half + 0.5f - d);
            const float inside = coverage(inner + 0.5f - d);
            if (filled) {
                blend(line[px], outline, ring);
                // The outline goes down first and the fill over it, so the fill's antialiased edge
                // lies on the outline.
                blend(line[px], fill, inside);
            } else {
                // Unfilled, only the band between the two edges remains. With r 5 and scale 1, a
                // centre at distance 4 gets 1 - 1 = 0, and one at 5 gets 1 - 0 = 1.
                blend(line[px], outline, ring - inside);
            }
        }
    }
}

void RasterSurface::line(float x1, float y1, float x2, float y2, ColorRef c)
{
    eraseIfPending();
    const float s = scale_;
    const float ax = x1 * s, ay = y1 * s, bx = x2 * s, by = y2 * s;
    if (!usable(ax) || !usable(ay) || !usable(bx) || !usable(by))
        return;
    const float half = 0.5f * s;
    const float dx = bx - ax, dy = by - ay;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line of no length is a square dot, as a square pen cap draws it.
    const float ux = length > 0 ? dx / length : 1.0f;
    const float uy = length > 0 ? dy / length : 0.0f;
    // Half the pen plus half a pixel, as for the circle.
    const float reach = half + 0.5f;
    const std::uint32_t colour = toPixel(c);

    const int left = std::max(0, floorToInt(std::min(ax, bx) - reach - 1));
    const int right = std::min(width_ - 1, floorToInt(std::max(ax, bx) + reach + 1));
    const int top = std::max(0, floorToInt(std::min(ay, by) - reach - 1));
    const int bottom = std::min(height_ - 1, floorToInt(std::max(ay, by) + reach + 1));

    for (int py = top; py <= bottom; ++py) {
        const float ry = static_cast<float>(py) + 0.5f - ay;
        // The pixels of this row within reach of the line's centre.
        int from = left, to = right;
        // Solving |ry*ux - rx*uy| <= reach for rx gives the bounds (ry*ux ± reach)/uy, shifted by
        // ax and 0.5 into column numbers. A nearly horizontal line scans the whole padded box
        // instead.
        if (std::abs(uy) > 1e-6f) {
            const float a = (ry * ux - reach) / uy + ax - 0.5f;
            const float b = (ry * ux + reach) / uy + ax - 0.5f;
            from = std::max(left, floorToInt(std::min(a, b)));
            // The + 1 keeps rounding from dropping a pixel at either edge.
            to = std::min(right, floorToInt(std::max(a, b)) + 1);
        }
        std::uint32_t* pixels = row(py);
        for (int px = from; px <= to; ++px) {
            const float rx = static_cast<float>(px) + 0.5f - ax;
            // across is the distance from the line through the two ends; along is the position
            // along it, measured from the first end.
            const float across = std::abs(ry * ux - rx * uy);
            const float along = rx * ux + ry * uy;
            // Multiplying the side coverage by the end coverage rounds the corners. Adding reach
            // past either end gives the square cap half a pen beyond each endpoint.
            const float cover = coverage(reach - across) *
                                coverage(std::min(along, length - along) + reach);
            blend(pixels[px], colour, cover);
        }
    }
}

}  // namespace corvalen
