#pragma once

#include "drawing_surface.h"
#include "frame_timer.h"

#include <array>
#include <cstddef>
#include <span>

namespace corvalen {

// One call made on the surface or the timer during a frame.
struct DrawCall {
    enum class Op : std::uint8_t { Interval, Cls, BackColor, FillStyle, FillColor, Circle, Line };

    Op op = Op::Cls;
    ColorRef color = 0;    // BackColor, FillColor, Circle, Line
    int value = 0;         // Interval (ms), FillStyle
    float x1 = 0, y1 = 0;  // Circle centre, Line start
    float x2 = 0, y2 = 0;  // Circle radius in x2, Line end

    friend bool operator==(const DrawCall&, const DrawCall&) = default;
};

// Makes one recorded call again on a surface (and timer, if given).
void replayCall(const DrawCall& call, DrawingSurface& target, FrameTimer* timer);

// A surface and timer that store the calls of one frame in order, in a
// buffer sized once for the busiest frame, so recording allocates nothing.
// The window paints a frame into it on the tick and replays it on paint.
class FrameRecording final : public DrawingSurface, public FrameTimer {
public:
    // The busiest frame (night sky, then 4 clouds of 100 puffs) makes 413 calls.
    static constexpr std::size_t kCapacity = 512;

    // Starts a new, empty frame on a surface of the given size.
    void beginFrame(float width, float height);

    void setSize(float width, float height)
    {
        width_ = width;
        height_ = height;
    }

    std::span<const DrawCall> calls() const { return {calls_.data(), count_}; }
    // True once a frame asked for more calls than fit; the excess is dropped.
    bool overflowed() const { return overflowed_; }

    // Plays the recorded frame onto another surface (and timer, if given).
    void replay(DrawingSurface& target, FrameTimer* timer = nullptr) const;

    void setBackColor(ColorRef c) override;
    float scaleWidth() const override { return width_; }
    float scaleHeight() const override { return height_; }
    void setFillStyle(int style) override;
    void setFillColor(ColorRef c) override;
    void circle(float x, float y, float radius, ColorRef c) override;
    void cls() override;
    void line(float x1, float y1, float x2, float y2, ColorRef c) override;
    void setInterval(int milliseconds) override;

private:
    void add(const DrawCall& call);

    std::array<DrawCall, kCapacity> calls_{};
    std::size_t count_ = 0;
    bool overflowed_ = false;
    float width_ = 0;
    float height_ = 0;
};

}  // namespace corvalen
