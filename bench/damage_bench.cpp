// What working out a frame's changed area costs, and what repainting only
// that area saves over a whole render, for every weather under every sky.
// The changed-area computation must allocate nothing.
#include "allocation_counter.h"
#include "frame_damage.h"
#include "frame_recording.h"
#include "frame_renderer.h"
#include "paint_frame.h"
#include "random_source.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <vector>

namespace corvalen::bench {
namespace {

constexpr QSize kSizes[] = {{209, 200}, {1920, 1080}};
constexpr int kFrames = 16;  // frames in turn: their shapes land differently

SceneState sceneOf(const benchmark::State& state)
{
    return {static_cast<WeatherKind>(state.range(1)), static_cast<TimeOfDay>(state.range(2))};
}

std::vector<FrameRecording> recordFrames(const SceneState& scene, QSize size)
{
    DefaultRandomSource random(1);
    std::vector<FrameRecording> frames(kFrames);
    for (FrameRecording& frame : frames) {
        frame.beginFrame(static_cast<float>(size.width()), static_cast<float>(size.height()));
        PaintFrame(scene, {frame, frame, random});
    }
    return frames;
}

void BM_ChangedArea(benchmark::State& state)
{
    const QSize size = kSizes[state.range(0)];
    const std::vector<FrameRecording> frames = recordFrames(sceneOf(state), size);
    FrameDamage damage;
    damage.setFrame(frames[0], size, 1);
    damage.shown(size, 1);

    const std::size_t before = testing::allocationsSoFar();
    std::size_t next = 1;
    long long count = 0;
    double changed = 0, rects = 0;
    for (auto _ : state) {
        damage.setFrame(frames[next], size, 1);
        damage.shown(size, 1);
        for (const QRect& r : damage.changed())
            changed += static_cast<double>(r.width()) * r.height();
        rects += static_cast<double>(damage.changed().size());
        benchmark::DoNotOptimize(damage.changed().data());
        next = (next + 1) % kFrames;
        ++count;
    }
    const double frameCount = static_cast<double>(count);
    state.counters["allocs/frame"] =
        static_cast<double>(testing::allocationsSoFar() - before) / frameCount;
    state.counters["changed%"] = 100 * changed / frameCount / (size.width() * size.height());
    state.counters["rects"] = rects / frameCount;
}

// Rendering only the changed rectangles of each frame over the last, as the
// window does, against rendering every frame whole.
void BM_RenderChanged(benchmark::State& state)
{
    const QSize size = kSizes[state.range(0)];
    const std::vector<FrameRecording> frames = recordFrames(sceneOf(state), size);
    QImage image(size, QImage::Format_RGB32);
    FrameRenderer renderer;
    FrameDamage damage;
    RasterSurface::State start;
    std::size_t next = 0;
    renderer.render(frames[0], image, image.rect(), start);  // warm: stamps are made here
    const std::size_t before = testing::allocationsSoFar();
    long long count = 0;
    for (auto _ : state) {
        ++count;
        const FrameRecording& frame = frames[next];
        damage.setFrame(frame, size, 1);
        renderer.render(frame, image, damage.changed(), start);
        damage.shown(size, 1);
        start = FrameRenderer::stateAfter(frame, start);
        next = (next + 1) % kFrames;
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["allocs/frame"] =
        static_cast<double>(testing::allocationsSoFar() - before) / static_cast<double>(count);
}

void BM_RenderWhole(benchmark::State& state)
{
    const QSize size = kSizes[state.range(0)];
    const std::vector<FrameRecording> frames = recordFrames(sceneOf(state), size);
    QImage image(size, QImage::Format_RGB32);
    FrameRenderer renderer;
    std::size_t next = 0;
    for (auto _ : state) {
        renderer.render(frames[next], image);
        next = (next + 1) % kFrames;
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Every weather under every sky, at both sizes.
void everyScene(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"size", "weather", "time"});
    for (int size = 0; size < 2; ++size)
        for (int weather = 0; weather < kWeatherKinds; ++weather)
            for (int time = 0; time < 3; ++time)
                b->Args({size, weather, time});
}

BENCHMARK(BM_ChangedArea)->Apply(everyScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderChanged)->Apply(everyScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderWhole)->Apply(everyScene)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvalen::bench

BENCHMARK_MAIN();
