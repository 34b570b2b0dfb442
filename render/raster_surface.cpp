/*
 * Rasterises circles and lines straight into the rows of a 32-bit image, scaling each call's
 * coordinates by the device pixel ratio. An erase only sets erasePending_; the next circle, line
 * or finish() fills the background once, in whatever back colour is current by then. Each shape is
 * first rejected if it lies above or below the clip set's rows. It is then drawn through eachClip,
 * which points clipLeft_..clipBottom_ at each clip rectangle it meets before running the row loop.
 * One-colour filled discs are blitted from DiscStamps when a stamp exists, otherwise rasterised
 * analytically by drawDisc.
 */
#include "raster_surface.h"

#include "disc_stamps.h"

#include <algorithm>
#include <cmath>

namespace corvalen {

namespace {

// The colour's channels packed as 0xFFRRGGBB, with alpha always forced opaque.
constexpr std::uint32_t toPixel(ColorRef c)
{
    return 0xFF000000u | (static_cast<std::uint32_t>(redOf(c)) << 16) |
           (static_cast<std::uint32_t>(greenOf(c)) << 8) | static_cast<std::uint32_t>(blueOf(c));
}

float coverage(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Lays src over dst with coverage a, from 0 to 256.
inline void blendAlpha(std::uint32_t& dst, std::uint32_t src, std::uint32_t a)
{
    const std::uint32_t b = 256 - a;
    // Red and blue blend in one multiply: with a + b = 256 each channel's sum is at most 0xFF *
    // 256 = 0xFF00, so the two 16-bit lanes never carry into each other, and the mask after the
    // shift drops the fractions. For example, a = 128 over red 0xFF on black gives 0x7F. The
    // destination's alpha is discarded and the result is opaque.
    const std::uint32_t rb = (((src & 0xFF00FFu) * a + (dst & 0xFF00FFu) * b) >> 8) & 0xFF00FFu;
    const std::uint32_t g = (((src & 0x00FF00u) * a + (dst & 0x00FF00u) * b) >> 8) & 0x00FF00u;
    dst = 0xFF000000u | rb | g;
}

// Lays src over dst with the given coverage, from 0 to 1.
inline void blend(std::uint32_t& dst, std::uint32_t src, float cover)
{
    if (cover >= 1.0f) {
        dst = src;
        return;
    }
    // Coverage rounded to 0..256, e.g. 0.5 gives 128; coverage below about 1/512 rounds to 0 and
    // leaves the pixel untouched.
    const auto a = static_cast<std::uint32_t>(cover * 256.0f + 0.5f);
    if (a != 0)
        blendAlpha(dst, src, a);
}

// Floors rather than truncates, so -0.5 gives -1 and pixel edges left of zero come out right.
int floorToInt(float v) { return static_cast<int>(std::floor(v)); }

// Keeps the arithmetic of a far-off or huge shape inside int range; such a
// shape is clipped to the image anyway.
constexpr float kFar = 1e8f;
// Rejects NaN, infinities and magnitudes of kFar or more.
bool usable(float v) { return std::isfinite(v) && std::abs(v) < kFar; }

}  // namespace

bool RasterSurface::Disc::solidRun(int py, int& first, int& last) const
{
    // A pixel whose centre is within inner - 0.5 gets fill coverage 1 in drawDisc's per-pixel
    // formula, so filling this run outright gives exactly the pixels that formula would.
    const float solidRadius = inner - 0.5f;
    if (!filled || solidRadius <= 0)
        return false;
    const float dy = static_cast<float>(py) + 0.5f - cy;
    const float in2 = solidRadius * solidRadius - dy * dy;
    if (in2 <= 0)
        return false;
    const float in = std::sqrt(in2);
    // First and last pixels whose centres lie strictly within `in` of cx; for cx = 10 and in = 3
    // that is pixels 7 to 12 (centres 7.5 to 12.5).
    first = floorToInt(cx - in - 0.5f) + 1;
    last = floorToInt(cx + in - 0.5f);
    return first <= last;
}

RasterSurface::RasterSurface(QImage& image, DiscStamps& stamps)
    : stamps_(stamps),
      width_(image.width()),
      height_(image.height()),
      scale_(static_cast<float>(image.devicePixelRatio())),
      clipRight_(width_),
      clipBottom_(height_)
{
    // Every pixel is written as one 32-bit word; any other depth would be
    // written past its rows' ends.
    if (!image.isNull() && image.depth() != 32)
        qFatal("RasterSurface needs an image of 32-bit pixels, not %d-bit", image.depth());
    // Rows may be padded, so pixels are addressed by stride_ (bytesPerLine in 32-bit words) rather
    // than width_.
    bits_ = reinterpret_cast<std::uint32_t*>(image.bits());
    stride_ = image.bytesPerLine() / 4;
}

void RasterSurface::setClip(const QRect& pixels)
{
    // An empty intersection leaves a 0-by-0 clip that draws nothing; clearing clipSet_ makes this
    // single clip replace any earlier clip set.
    const QRect clip = pixels.intersected(QRect(0, 0, width_, height_));
    clipLeft_ = clip.isEmpty() ? 0 : clip.left();
    clipTop_ = clip.isEmpty() ? 0 : clip.top();
    clipRight_ = clip.isEmpty() ? 0 : clip.right() + 1;
    clipBottom_ = clip.isEmpty() ? 0 : clip.bottom() + 1;
    clipSet_ = false;
}

void RasterSurface::setClips(std::span<const QRect> pixels)
{
    clips_ = pixels;
    clipSet_ = true;
    // Start inverted so the loop can narrow them; an empty set keeps top above bottom.
    clipsTop_ = height_;
    clipsBottom_ = -1;
    for (const QRect& r : pixels) {
        clipsTop_ = std::min(clipsTop_, r.top());
        clipsBottom_ = std::max(clipsBottom_, r.bottom());
    }
}

bool RasterSurface::outsideClips(float top, float bottom) const
{
    // Only a coarse filter with two rows of slack around the set's extent; eachClip still decides
    // exactly which rectangles a shape meets.
    return clipSet_ && (bottom < static_cast<float>(clipsTop_) - 2 ||
                        top > static_cast<float>(clipsBottom_) + 2);
}

template <typename Draw>
void RasterSurface::eachClip(int x0, int y0, int x1, int y1, Draw&& draw)
{
    if (!clipSet_) {
        draw();
        return;
    }
    for (const QRect& r : clips_) {
        // Written out rather than with QRect's operators: this runs for
        // every shape and rectangle.
        const int left = std::max(r.left(), 0), top = std::max(r.top(), 0);
        const int right = std::min(r.right() + 1, width_),
                  bottom = std::min(r.bottom() + 1, height_);
        // Skips rectangles that miss the inclusive box [x0, x1] x [y0, y1] or are empty after
        // clamping.
        if (left > x1 || right <= x0 || top > y1 || bottom <= y0 || left >= right || top >= bottom)
            continue;
        clipLeft_ = left;
        clipTop_ = top;
        clipRight_ = right;
        clipBottom_ = bottom;
        draw();
    }
}

float RasterSurface::scaleWidth() const { return static_cast<float>(width_) / scale_; }
float RasterSurface::scaleHeight() const { return static_cast<float>(height_) / scale_; }

void RasterSurface::setBackColor(ColorRef c)
{
    state_.backColor = c;
    erasePending_ = true;
}

void RasterSurface::cls() { erasePending_ = true; }

void RasterSurface::finish() { eraseIfPending(); }

// A cls() followed by setBackColor() before any drawing costs one fill, in the later colour.
void RasterSurface::eraseIfPending()
{
    if (!erasePending_)
        return;
    const std::uint32_t back = toPixel(state_.backColor);
    eachClip(0, 0, width_ - 1, height_ - 1, [&] {
        for (int y = clipTop_; y < clipBottom_; ++y)
            std::fill(row(y) + clipLeft_, row(y) + clipRight_, back);
    });
    erasePending_ = false;
}

void RasterSurface::circle(float x, float y, float radius, ColorRef c)
{
    eraseIfPending();
    const float s = scale_;
    const float half = 0.5f * s;  // half the pen's width
    const float r = std::abs(radius) * s;
    // For scale 2 and radius 10: r = 20, half = 1, so reach = 21.5 (the outline's outer edge plus
    // half a pixel of antialiasing) and inner = 19 (the outline's inner edge).
    Disc disc{x * s, y * s,      r + half + 0.5f,          r - half, state_.fillStyle == kFillSolid,
              false, toPixel(c), toPixel(state_.fillColor)};
    if (!usable(disc.cx) || !usable(disc.cy) || !usable(r))
        return;
    if (outsideClips(disc.cy - disc.reach, disc.cy + disc.reach))
        return;  // drawn a strip at a time: this one is elsewhere
    // Only a filled disc whose fill matches its outline is one colour throughout and can use a
    // stamp.
    disc.oneColour = disc.filled && disc.fill == disc.outline;
    // Without a stamp for this reach and phase, the disc is rasterised analytically below.
    if (disc.oneColour && stampDisc(disc))
        return;
    // The box is a pixel wider than the reach on each side so no touched pixel's rectangle is
    // missed.
    eachClip(floorToInt(disc.cx - disc.reach) - 1, floorToInt(disc.cy - disc.reach) - 1,
             floorToInt(disc.cx + disc.reach) + 1, floorToInt(disc.cy + disc.reach) + 1,
             [&] { drawDisc(disc); });
}

bool RasterSurface::stampDisc(const Disc& disc)
{
    constexpr int kPhases = DiscStamps::kPhases;
    // Halves round up on both sides of zero (llround would round them away
    // from it), so a disc moved by whole pixels keeps its sub-pixel phase.
    const auto qx = static_cast<long long>(std::floor(disc.cx * kPhases + 0.5f));
    const auto qy = static_cast<long long>(std::floor(disc.cy * kPhases + 0.5f));
    // Floor division for negative values: qx = -1 gives ix = -1 and phase kPhases - 1, the same
    // phase as qx = kPhases - 1.
    const long long ix = qx >= 0 ? qx / kPhases : -((-qx + kPhases - 1) / kPhases);
    const long long iy = qy >= 0 ? qy / kPhases : -((-qy + kPhases - 1) / kPhases);
    const DiscStamps::Stamp* stamp = stamps_.find(disc.reach, static_cast<int>(qx - ix * kPhases),
                                                  static_cast<int>(qy - iy * kPhases));
    if (!stamp)
        return false;

    // The stamp's top-left pixel, with the centre pixel at `origin` inside it.
    const long long left = ix - stamp->origin;
    const long long top = iy - stamp->origin;
    // (usable() keeps the centre, and so the stamp, well inside int range.)
    eachClip(static_cast<int>(left), static_cast<int>(top),
             static_cast<int>(left + stamp->size - 1), static_cast<int>(top + stamp->size - 1),
             [&] { blitStamp(stamp, left, top, disc.fill); });
    return true;
}

void RasterSurface::blitStamp(const DiscStamps::Stamp* stamp, long long left, long long top,
                              std::uint32_t colour)
{
    auto edge = [colour](std::uint32_t& dst, std::uint32_t a) {
        // Blending a colour over itself leaves it unchanged, so this skip only saves work.
        if (dst == colour)
            return;  // already this colour: an overlapping puff or flake
        if (a == 256)
            dst = colour;
        else
            blendAlpha(dst, colour, a);
    };
    // Fast path: no per-row or per-column bounds are needed.
    if (left >= clipLeft_ && top >= clipTop_ && left + stamp->size <= clipRight_ &&
        top + stamp->size <= clipBottom_) {
        // Wholly inside the clip, as nearly every stamp is: no clipping.
        for (int sy = 0; sy < stamp->size; ++sy) {
            const DiscStamps::Row& span = stamp->rows[static_cast<std::size_t>(sy)];
            std::uint32_t* pixels = row(static_cast<int>(top + sy)) + left;
            const std::uint16_t* alpha = &stamp->alpha[static_cast<std::size_t>(sy * stamp->size)];
            // Each stamp row is antialiased edge, solid run, antialiased edge; alpha is indexed by
            // the column within the stamp.
            for (int x = span.first; x < span.solidFirst; ++x)
                edge(pixels[x], alpha[x]);
            for (int x = span.solidFirst; x <= span.solidLast; ++x)
                pixels[x] = colour;
            for (int x = span.solidLast + 1; x <= span.last; ++x)
                edge(pixels[x], alpha[x]);
        }
        return;
    }
    // The stamp's rows and columns inside the clip; each row's edge and
    // solid runs are cut to them, so a stamp across a clip's edge still
    // fills its solid runs at once.
    const int firstRow = static_cast<int>(std::max<long long>(0, clipTop_ - top));
    const int lastRow =
        static_cast<int>(std::min<long long>(stamp->size - 1, clipBottom_ - 1 - top));
    // lo and hi are the clip's columns in stamp coordinates, clamped to the stamp.
    const int lo = static_cast<int>(std::max<long long>(0, clipLeft_ - left));
    const int hi = static_cast<int>(std::min<long long>(stamp->size - 1, clipRight_ - 1 - left));
    for (int sy = firstRow; sy <= lastRow; ++sy) {
        const DiscStamps::Row& span = stamp->rows[static_cast<std::size_t>(sy)];
        // (Indexed from the row's start: the stamp may begin left of it.)
        std::uint32_t* pixels = row(static_cast<int>(top + sy));
        // left may be negative; pixels[at + x] stays inside the row because x is held to lo, which
        // keeps at + x at or right of clipLeft_.
        const auto at = static_cast<qsizetype>(left);
        const std::uint16_t* alpha = &stamp->alpha[static_cast<std::size_t>(sy * stamp->size)];
        const int solidFrom = std::max<int>(span.solidFirst, lo);
        const int solidTo = std::min<int>(span.solidLast, hi);
        for (int x = std::max<int>(span.first, lo), end = std::min(span.solidFirst - 1, hi);
             x <= end; ++x)
            edge(pixels[at + x], alpha[x]);
        for (int x = solidFrom; x <= solidTo; ++x)
            pixels[at + x] = colour;
        for (int x = std::max(span.solidLast + 1, lo), end = std::min<int>(span.last, hi); x <= end;
             ++x)
            edge(pixels[at + x], alpha[x]);
    }
}

void RasterSurface::drawDisc(const Disc& disc)
{
    const float cx = disc.cx, cy = disc.cy, outer = disc.reach;
    const int y0 = std::max(clipTop_, floorToInt(cy - outer));
    const int y1 = std::min(clipBottom_ - 1, floorToInt(cy + outer));
    for (int py = y0; py <= y1; ++py) {
        const float dy = static_cast<float>(py) + 0.5f - cy;
        // A row whose centre lies at or beyond the reach is not touched.
        const float reach2 = outer * outer - dy * dy;
        if (reach2 <= 0)
            continue;
        const float reach = std::sqrt(reach2);
        const int x0 = std::max(clipLeft_, floorToInt(cx - reach - 0.5f) + 1);
        const int x1 = std::min(clipRight_ - 1, floorToInt(cx + reach - 0.5f));
        // An empty run (first > last) unless solidRun finds one; solidRun also leaves first > last
        // when it returns false after writing them.
        int solid0 = 1, solid1 = 0;
        disc.solidRun(py, solid0, solid1);

        std::uint32_t* pixels = row(py);
        for (int px = x0; px <= x1; ++px) {
            // The whole solid run, cut to x1, is filled at once and skipped.
            if (px >= solid0 && px <= solid1) {
                const int end = std::min(solid1, x1);
                std::fill(pixels + px, pixels + end + 1, disc.fill);
                px = end;
                continue;
            }
            if (disc.oneColour && pixels[px] == disc.outline)
                continue;  // already this colour: an overlapping flake or puff
            const float dx = static_cast<float>(px) + 0.5f - cx;
            const float d = std::sqrt(dx * dx + dy * dy);
            // ring is coverage inside the outline's outer edge, inside is coverage inside its
            // inner edge. With inner = 19, a pixel at d = 19 has ring 1 and inside 0.5: unfilled
            // it gets the outline at 0.5, filled it gets the outline and then the fill at 0.5.
            const float ring = coverage(outer - d);
            if (disc.oneColour) {
                blend(pixels[px], disc.outline, ring);
                continue;
            }
            const float inside = coverage(disc.inner + 0.5f - d);
            if (disc.filled) {
                blend(pixels[px], disc.outline, ring);
                blend(pixels[px], disc.fill, inside);
            } else {
                blend(pixels[px], disc.outline, ring - inside);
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
    if (outsideClips(std::min(ay, by) - half - 1, std::max(ay, by) + half + 1))
        return;
    const float dx = bx - ax, dy = by - ay;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line of no length is a square dot, as a square pen cap draws it.
    const float ux = length > 0 ? dx / length : 1.0f;
    const float uy = length > 0 ? dy / length : 0.0f;
    // A pixel centre within half the pen plus half a pixel of the centre line is touched.
    const float reach = half + 0.5f;
    const std::uint32_t colour = toPixel(c);

    const int boxLeft = floorToInt(std::min(ax, bx) - reach - 1);
    const int boxRight = floorToInt(std::max(ax, bx) + reach + 1);
    const int boxTop = floorToInt(std::min(ay, by) - reach - 1);
    const int boxBottom = floorToInt(std::max(ay, by) + reach + 1);
    eachClip(boxLeft, boxTop, boxRight, boxBottom, [&] {
        const int left = std::max(clipLeft_, boxLeft);
        const int right = std::min(clipRight_ - 1, boxRight);
        const int top = std::max(clipTop_, boxTop);
        const int bottom = std::min(clipBottom_ - 1, boxBottom);
        for (int py = top; py <= bottom; ++py) {
            const float ry = static_cast<float>(py) + 0.5f - ay;
            // The pixels of this row within reach of the line's centre.
            int from = left, to = right;
            // For a line that is not nearly horizontal, solve across <= reach for this row to scan
            // only the pixels near it; the range is floored and widened by one on the right. A
            // nearly horizontal line scans the box's full width.
            if (std::abs(uy) > 1e-6f) {
                const float a = (ry * ux - reach) / uy + ax - 0.5f;
                const float b = (ry * ux + reach) / uy + ax - 0.5f;
                from = std::max(left, floorToInt(std::min(a, b)));
                to = std::min(right, floorToInt(std::max(a, b)) + 1);
            }
            std::uint32_t* pixels = row(py);
            for (int px = from; px <= to; ++px) {
                const float rx = static_cast<float>(px) + 0.5f - ax;
                // across is the pixel centre's distance from the line, along its position from the
                // first end. The end term lets coverage run past each end by `reach`, giving
                // square caps. At scale 1 (reach 1), a centre 0.25 from the line's middle gets
                // cover 0.75.
                const float across = std::abs(ry * ux - rx * uy);
                const float along = rx * ux + ry * uy;
                const float cover =
                    coverage(reach - across) * coverage(std::min(along, length - along) + reach);
                blend(pixels[px], colour, cover);
            }
        }
    });
}

}  // namespace corvalen
