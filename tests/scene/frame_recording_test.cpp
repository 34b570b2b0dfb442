// The frame recording: order, capacity, reuse and replay.
#include "print_draw_call.h"
#include "recorded_frame.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace corvalen::testing {
namespace {

// A virtual destructor makes deleting a surface through a DrawingSurface pointer well defined.
static_assert(std::is_abstract_v<DrawingSurface>);
static_assert(std::is_abstract_v<FrameTimer>);
static_assert(std::has_virtual_destructor_v<DrawingSurface>);

// With 4 × 303 draws all at 0.25 and a 209 by 200 frame, this frame records 413 calls without
// overflowing.
TEST(FrameRecordingTest, TheBusiestFrameFitsAndReplaysInOrder)
{
    // Night sky and clouds make the most calls of any frame.
    std::vector<float> randoms(4 * 303, 0.25f);
    ScriptedRandomSource random(randoms);
    FrameRecording recording;
    recording.beginFrame(209, 200);
    // The one recording serves as both the drawing surface and the timer.
    PaintFrame({WeatherKind::Cloudy, TimeOfDay::Night}, {recording, recording, random});
    EXPECT_FALSE(recording.overflowed());
    EXPECT_EQ(recording.calls().size(), 413u);

    FrameRecording copy;
    copy.beginFrame(0, 0);
    // Passing the copy as the timer too replays interval calls as well, so both lists must match
    // call for call.
    recording.replay(copy, &copy);
    EXPECT_TRUE(std::equal(recording.calls().begin(), recording.calls().end(), copy.calls().begin(),
                           copy.calls().end()));
}

// Without a timer the recorded interval is dropped, leaving only the Cls call.
TEST(FrameRecordingTest, ReplayWithoutATimerSkipsIntervals)
{
    FrameRecording recording;
    recording.beginFrame(10, 10);
    recording.setInterval(25);
    recording.cls();
    FrameRecording target;
    target.beginFrame(10, 10);
    recording.replay(target);
    EXPECT_EQ(std::vector<DrawCall>(target.calls().begin(), target.calls().end()),
              std::vector<DrawCall>{cls()});
}

TEST(FrameRecordingTest, OverflowIsFlaggedAndNothingIsWrittenPastCapacity)
{
    FrameRecording recording;
    recording.beginFrame(10, 10);
    for (std::size_t i = 0; i < FrameRecording::kCapacity + 3; ++i)
        recording.line(static_cast<float>(i), 0, 0, 0, 1);
    EXPECT_TRUE(recording.overflowed());
    EXPECT_EQ(recording.calls().size(), FrameRecording::kCapacity);
    // The lines carry x1 values 0 through kCapacity + 2; the last kept is kCapacity − 1, so the
    // three extra lines were dropped rather than overwriting earlier calls.
    EXPECT_EQ(recording.calls().back().x1, static_cast<float>(FrameRecording::kCapacity - 1));

    // beginFrame empties the calls, clears the overflow flag and sets the new scale.
    recording.beginFrame(20, 30);
    EXPECT_FALSE(recording.overflowed());
    EXPECT_TRUE(recording.calls().empty());
    EXPECT_EQ(recording.scaleWidth(), 20.0f);
    EXPECT_EQ(recording.scaleHeight(), 30.0f);
}

}  // namespace
}  // namespace corvalen::testing
