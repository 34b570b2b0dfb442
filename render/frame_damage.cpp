#include "frame_damage.h"

#include "frame_recording.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace corvalen {

namespace {

using Op = DrawCall::Op;

// Joining two rectangles that waste no more than this many pixels between
// them is cheaper than another rectangle to draw and send.
constexpr qint64 kJoinSlack = 64 * 64;

// When the changed rectangles cover more than this share of the window,
// one pass over the whole window draws and sends it as cheaply.
constexpr double kWholeAbove = 0.6;

// Pixels beyond a shape's antialiased edge that drawing may still touch: a
// stamped disc's centre is rounded to a quarter pixel.
constexpr float kMargin = 2.0f;

// Beyond this, coordinates are a whole-window matter (the renderer keeps
// such shapes out of int arithmetic the same way).
constexpr float kFar = 1e8f;

qint64 area(const QRect& r) { return static_cast<qint64>(r.width()) * r.height(); }

// Folds a 32-bit value into a hash (multiply-xorshift, a word at a time).
template <typename T>
void mix(std::uint64_t& hash, const T& value)
{
    static_assert(sizeof(T) <= sizeof(std::uint32_t));
    std::uint32_t word = 0;
    std::memcpy(&word, &value, sizeof(T));
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
}

constexpr std::uint64_t kHashStart = 0xcbf29ce484222325ull;

// The pixels of `bounds` ([left, right] x [top, bottom] in pixel
// coordinates) inside the window; the whole window if they are not numbers.
QRect pixelsOf(float left, float top, float right, float bottom, const QRect& window)
{
    // Written out rather than with QRect's operators: this runs for every
    // shape of every frame.
    const bool usable = left > -kFar && top > -kFar && right < kFar && bottom < kFar;
    if (!usable)  // also NaN
        return window;
    const float width = static_cast<float>(window.width());
    const float height = static_cast<float>(window.height());
    const int x0 = static_cast<int>(std::floor(std::max(left - kMargin, 0.0f)));
    const int y0 = static_cast<int>(std::floor(std::max(top - kMargin, 0.0f)));
    const int x1 = static_cast<int>(std::floor(std::min(right + kMargin, width - 1)));
    const int y1 = static_cast<int>(std::floor(std::min(bottom + kMargin, height - 1)));
    if (x0 > x1 || y0 > y1)
        return {};
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// Whether a covers b (b not empty).
bool covers(const QRect& a, const QRect& b)
{
    return a.left() <= b.left() && a.top() <= b.top() && a.right() >= b.right() &&
           a.bottom() >= b.bottom();
}

}  // namespace

// As the renderer draws them: a pen one unit wide centred on the outline,
// antialiased half a pixel further.
QRect shapePixels(const DrawCall& call, float scale, const QRect& window)
{
    if (call.op != Op::Circle && call.op != Op::Line)
        return {};
    const float pen = 0.5f * scale + 0.5f;
    if (call.op == Op::Circle) {
        const float reach = std::abs(call.x2) * scale + pen;
        const float cx = call.x1 * scale, cy = call.y1 * scale;
        return pixelsOf(cx - reach, cy - reach, cx + reach, cy + reach, window);
    }
    const float ax = call.x1 * scale, ay = call.y1 * scale;
    const float bx = call.x2 * scale, by = call.y2 * scale;
    return pixelsOf(std::min(ax, bx) - pen, std::min(ay, by) - pen, std::max(ax, bx) + pen,
                    std::max(ay, by) + pen, window);
}

void DamageRects::add(const QRect& rect)
{
    if (rect.isEmpty())
        return;
    // Shapes come in clusters (a cloud's puffs): most fall inside the
    // rectangle the one before went to.
    if (last_ < count_ && covers(rects_[static_cast<std::size_t>(last_)], rect))
        return;
    int best = -1;
    qint64 bestWaste = std::numeric_limits<qint64>::max();
    bool overlaps = false;
    for (int i = 0; i < count_; ++i) {
        const QRect& r = rects_[static_cast<std::size_t>(i)];
        if (covers(r, rect)) {
            last_ = i;
            return;
        }
        overlaps = overlaps || r.intersects(rect);
        const qint64 waste = area(r.united(rect)) - area(r) - area(rect);
        if (waste < bestWaste) {
            bestWaste = waste;
            best = i;
        }
    }
    if (best < 0 || (count_ < kCapacity && !overlaps && bestWaste > kJoinSlack)) {
        last_ = count_;
        rects_[static_cast<std::size_t>(count_++)] = rect;
        return;
    }
    rects_[static_cast<std::size_t>(best)] |= rect;
    last_ = absorbOverlaps(best);
}

int DamageRects::absorbOverlaps(int i)
{
    for (bool joined = true; joined;) {
        joined = false;
        for (int j = 0; j < count_; ++j) {
            if (j == i || !rects_[static_cast<std::size_t>(i)].intersects(
                              rects_[static_cast<std::size_t>(j)]))
                continue;
            rects_[static_cast<std::size_t>(i)] |= rects_[static_cast<std::size_t>(j)];
            remove(j);
            if (i == count_)  // rectangle i moved into j's place
                i = j;
            joined = true;
            break;
        }
    }
    return i;
}

void FrameDamage::setFrame(const FrameRecording& frame, QSize pixels, double ratio)
{
    const QRect window(QPoint(0, 0), pixels);
    const auto scale = static_cast<float>(ratio);
    frame_.shapes.clear();
    frame_.leading = 0;
    frame_.oneFrame = true;
    frame_.known = false;
    frame_.pixels = pixels;
    frame_.ratio = ratio;
    ColorRef back = frame_.background;
    for (const DrawCall& call : frame.calls()) {
        switch (call.op) {
        case Op::BackColor: back = call.color; [[fallthrough]];
        case Op::Cls:
            // What was drawn before an erase is gone.
            frame_.shapes.clear();
            frame_.leading = 0;
            frame_.background = back;
            frame_.known = true;
            frame_.fingerprint = kHashStart;
            break;
        case Op::FillStyle: fillStyle_ = call.value; break;
        case Op::FillColor: fillColor_ = call.color; break;
        case Op::Circle:
        case Op::Line: {
            std::uint64_t shape = kHashStart;
            if (call.op == Op::Circle) {
                // How it is filled is part of the shape.
                const bool filled = fillStyle_ == kFillSolid;
                mix(shape, filled);
                if (filled)
                    mix(shape, fillColor_);
            }
            mix(shape, call.op);
            mix(shape, call.color);
            mix(shape, call.x1);
            mix(shape, call.y1);
            mix(shape, call.x2);
            mix(shape, call.y2);
            mix(frame_.fingerprint, static_cast<std::uint32_t>(shape));
            mix(frame_.fingerprint, static_cast<std::uint32_t>(shape >> 32));
            const QRect pixelsTouched = shapePixels(call, scale, window);
            if (frame_.leading < Picture::kLeading && frame_.shapes.isEmpty()) {
                frame_.leadingShape[static_cast<std::size_t>(frame_.leading)] = shape;
                frame_.leadingRect[static_cast<std::size_t>(frame_.leading++)] = pixelsTouched;
            } else {
                frame_.shapes.add(pixelsTouched);
            }
            break;
        }
        default: break;
        }
    }
    // The colour the next frame's erase starts from, as the renderer keeps it.
    frame_.background = back;

    changed_.clear();
    const bool sameBackground = frame_.known && screen_.known &&
                                screen_.background == frame_.background &&
                                screen_.pixels == pixels && screen_.ratio == ratio;
    if (!sameBackground) {
        changed_.add(window);
        return;
    }
    if (screen_.oneFrame && screen_.fingerprint == frame_.fingerprint)
        return;  // the same shapes on the same sky: a clear sky's frames
    // Shapes drawn first and alike in both (the sun, the moon) change no
    // pixel that no later shape touches, and those are in the area anyway.
    int common = 0;
    if (screen_.oneFrame)
        while (common < std::min(screen_.leading, frame_.leading) &&
               screen_.leadingShape[static_cast<std::size_t>(common)] ==
                   frame_.leadingShape[static_cast<std::size_t>(common)])
            ++common;
    for (int k = common; k < frame_.leading; ++k)
        changed_.add(frame_.leadingRect[static_cast<std::size_t>(k)]);
    for (int k = common; k < screen_.leading; ++k)
        changed_.add(screen_.leadingRect[static_cast<std::size_t>(k)]);
    for (const QRect& r : frame_.shapes.rects())
        changed_.add(r);
    for (const QRect& r : screen_.shapes.rects())
        changed_.add(r);
    qint64 changed = 0;
    for (const QRect& r : changed_.rects())
        changed += area(r);
    if (static_cast<double>(changed) > kWholeAbove * static_cast<double>(area(window))) {
        changed_.clear();
        changed_.add(window);
    }
}

void FrameDamage::shown(QSize pixels, double ratio)
{
    screen_ = frame_;
    if (pixels != frame_.pixels || ratio != frame_.ratio)
        screen_.known = false;
}

void FrameDamage::partlyShown(QSize pixels, double ratio)
{
    const bool sameBackground = frame_.known && screen_.known &&
                                screen_.background == frame_.background &&
                                screen_.pixels == pixels && screen_.ratio == ratio &&
                                frame_.pixels == pixels && frame_.ratio == ratio;
    if (!sameBackground) {
        screen_.known = false;
        screen_.pixels = pixels;
        screen_.ratio = ratio;
        return;
    }
    if (screen_.oneFrame && screen_.fingerprint == frame_.fingerprint)
        return;  // the same picture
    // Parts of two pictures: every shape of both may show.
    for (int k = 0; k < screen_.leading; ++k)
        screen_.shapes.add(screen_.leadingRect[static_cast<std::size_t>(k)]);
    for (int k = 0; k < frame_.leading; ++k)
        screen_.shapes.add(frame_.leadingRect[static_cast<std::size_t>(k)]);
    for (const QRect& r : frame_.shapes.rects())
        screen_.shapes.add(r);
    screen_.leading = 0;
    screen_.oneFrame = false;
}

}  // namespace corvalen
