/*
 * Records the calls of one frame on the surface and timer as DrawCall entries in a fixed array,
 * then plays them back in the same order. Call beginFrame first on each tick: it empties the
 * buffer, clears the overflow flag and stores the size. scaleWidth and scaleHeight return that
 * stored size and are not recorded.
 */
#include "frame_recording.h"

namespace corvalen {

using Op = DrawCall::Op;

void FrameRecording::beginFrame(float width, float height)
{
    // The array is not cleared: calls() only shows the first count_ entries.
    count_ = 0;
    overflowed_ = false;
    setSize(width, height);
}

void FrameRecording::add(const DrawCall& call)
{
    // A full buffer keeps its first 512 calls and drops every later one, until the next
    // beginFrame.
    if (count_ == calls_.size()) {
        overflowed_ = true;
        return;
    }
    calls_[count_++] = call;
}

void FrameRecording::setBackColor(ColorRef c) { add({.op = Op::BackColor, .color = c}); }
void FrameRecording::setFillStyle(int style) { add({.op = Op::FillStyle, .value = style}); }
void FrameRecording::setFillColor(ColorRef c) { add({.op = Op::FillColor, .color = c}); }
void FrameRecording::cls() { add({.op = Op::Cls}); }
void FrameRecording::setInterval(int milliseconds)
{
    add({.op = Op::Interval, .value = milliseconds});
}

void FrameRecording::circle(float x, float y, float radius, ColorRef c)
{
    // The radius rides in x2 and y2 keeps its default 0, so equal circles compare equal.
    add({.op = Op::Circle, .color = c, .x1 = x, .y1 = y, .x2 = radius});
}

void FrameRecording::line(float x1, float y1, float x2, float y2, ColorRef c)
{
    add({.op = Op::Line, .color = c, .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2});
}

void FrameRecording::replay(DrawingSurface& target, FrameTimer* timer) const
{
    // Calls replay in the order recorded, so later fills and colours apply only to later shapes.
    for (const DrawCall& call : calls())
        replayCall(call, target, timer);
}

void replayCall(const DrawCall& call, DrawingSurface& target, FrameTimer* timer)
{
    switch (call.op) {
    case Op::Interval:
        // With no timer, Interval calls are skipped and the drawing still replays.
        if (timer)
            timer->setInterval(call.value);
        break;
    case Op::Cls: target.cls(); break;
    case Op::BackColor: target.setBackColor(call.color); break;
    case Op::FillStyle: target.setFillStyle(call.value); break;
    case Op::FillColor: target.setFillColor(call.color); break;
    case Op::Circle: target.circle(call.x1, call.y1, call.x2, call.color); break;
    case Op::Line: target.line(call.x1, call.y1, call.x2, call.y2, call.color); break;
    }
}

}  // namespace corvalen
