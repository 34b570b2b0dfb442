/*
 * Paints one frame of a scene into a FrameRecording with a scripted random source, for tests to
 * compare against. recordFrame copies the recorded calls out and reports how many values were
 * drawn and how many were left over; the caller checks these. The small builders make the expected
 * DrawCalls, setting only the fields their op uses and leaving the rest at their defaults.
 */
#pragma once

#include "frame_recording.h"
#include "paint_frame.h"
#include "scripted_random_source.h"

#include <vector>

namespace corvalen::testing {

using Op = DrawCall::Op;

// Paints one frame of the given scene into a recording with scripted random
// values and returns the calls; the test fails if values are left over.
struct RecordedFrame {
    std::vector<DrawCall> calls;
    std::size_t draws = 0;
    std::size_t unused = 0;
};

inline RecordedFrame recordFrame(SceneState state, float width, float height,
                                 std::vector<float> randoms)
{
    ScriptedRandomSource random(std::move(randoms));
    FrameRecording recording;
    recording.beginFrame(width, height);
    // The same recording is passed twice, ahead of the random source.
    PaintFrame(state, {recording, recording, random});
    const auto calls = recording.calls();
    // The calls are copied into a vector because the recording is local and goes out of scope on
    // return.
    return {{calls.begin(), calls.end()}, random.draws(), random.remaining()};
}

// Keeps the calls of one op in their recorded order, so a test can match them by position.
inline std::vector<DrawCall> callsOf(const std::vector<DrawCall>& calls, Op op)
{
    std::vector<DrawCall> selected;
    for (const DrawCall& call : calls)
        if (call.op == op)
            selected.push_back(call);
    return selected;
}

inline DrawCall interval(int ms) { return {.op = Op::Interval, .value = ms}; }
inline DrawCall cls() { return {.op = Op::Cls}; }
inline DrawCall backColor(ColorRef c) { return {.op = Op::BackColor, .color = c}; }
inline DrawCall fillStyle(int n) { return {.op = Op::FillStyle, .value = n}; }
inline DrawCall fillColor(ColorRef c) { return {.op = Op::FillColor, .color = c}; }
inline DrawCall circle(float x, float y, float r, ColorRef c)
{
    return {.op = Op::Circle, .color = c, .x1 = x, .y1 = y, .x2 = r};
}
inline DrawCall line(float x1, float y1, float x2, float y2, ColorRef c)
{
    return {.op = Op::Line, .color = c, .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2};
}

}  // namespace corvalen::testing
