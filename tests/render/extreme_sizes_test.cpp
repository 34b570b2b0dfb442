// Frames at the sizes a window can take at its extremes — no width, no
// height, one pixel, a whole 4K screen — paint without fault and, once warm,
// without allocating.
#include "allocation_counter.h"
#include "frame_recording.h"
#include "frame_renderer.h"
#include "paint_frame.h"
#include "random_source.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

namespace corvalen {
namespace {

struct SizeCase {
    int width, height;
};

class ExtremeSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ExtremeSizeTest, EveryScenePaintsAndSteadyFramesAllocateNothing)
{
    const auto [width, height] = GetParam();
    QImage image(width, height, QImage::Format_RGB32);
    FrameRenderer renderer;
    FrameRecording frame;
    DefaultRandomSource random(3);
    for (int w = 0; w < kWeatherKinds; ++w) {
        for (int t = 0; t < kTimesOfDay; ++t) {
            const SceneState scene{static_cast<WeatherKind>(w), static_cast<TimeOfDay>(t)};
            auto oneFrame = [&] {
                frame.beginFrame(static_cast<float>(width), static_cast<float>(height));
                PaintFrame(scene, {frame, frame, random});
                renderer.render(frame, image);
            };
            oneFrame();  // warm: stamps for this size are made here
            const std::size_t before = testing::allocationsSoFar();
            for (int i = 0; i < 3; ++i)
                oneFrame();
            EXPECT_EQ(testing::allocationsSoFar() - before, 0u)
                << "weather " << w << " time " << t << " allocated";
            EXPECT_FALSE(frame.overflowed());
            for (const DrawCall& call : frame.calls())
                ASSERT_TRUE(std::isfinite(call.x1) && std::isfinite(call.y1) &&
                            std::isfinite(call.x2) && std::isfinite(call.y2));
        }
    }
    if (width > 0 && height > 0) {
        // A clear evening: the sky's colour reaches the bottom-right corner.
        frame.beginFrame(static_cast<float>(width), static_cast<float>(height));
        PaintFrame({WeatherKind::Clear, TimeOfDay::Evening}, {frame, frame, random});
        renderer.render(frame, image);
        EXPECT_EQ(image.pixel(width - 1, height - 1), qRgb(255, 128, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ExtremeSizeTest,
                         ::testing::Values(SizeCase{0, 0}, SizeCase{0, 200}, SizeCase{209, 0},
                                           SizeCase{1, 1}, SizeCase{2, 3}, SizeCase{3840, 2160},
                                           SizeCase{3840, 1}, SizeCase{1, 2160}));

}  // namespace
}  // namespace corvalen
