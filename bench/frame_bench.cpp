// What a frame costs: deciding it (painting into the recording), rendering
// it into the window's image, against one full fill and against plain
// antialiased QPainter drawing of the same calls.
#include "allocation_counter.h"
#include "frame_recording.h"
#include "frame_renderer.h"
#include "paint_frame.h"
#include "painter_surface.h"
#include "random_source.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <chrono>
#include <iterator>
#include <vector>

namespace corvalen::bench {
namespace {

// The image format the window draws its frames into.
constexpr QImage::Format kWindowFormat = QImage::Format_RGB32;

struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{209, 200}, {1920, 1080}, {3840, 2160}};

SceneState sceneOf(const benchmark::State& state)
{
    return {static_cast<WeatherKind>(state.range(1)), static_cast<TimeOfDay>(state.range(2))};
}

Size sizeOf(const benchmark::State& state) { return kSizes[state.range(0)]; }

void recordOne(FrameRecording& frame, const SceneState& scene, Size size, RandomSource& random)
{
    frame.beginFrame(static_cast<float>(size.width), static_cast<float>(size.height));
    PaintFrame(scene, {frame, frame, random});
}

void plainRender(const FrameRecording& frame, QImage& image)
{
    QPainter painter(&image);
    PainterSurface surface(painter, image.deviceIndependentSize());
    frame.replay(surface);
}

// The mean time of one call of work, run for at least 50 ms.
template <typename Work>
double secondsPerCall(Work&& work)
{
    using Clock = std::chrono::steady_clock;
    long long calls = 0;
    const auto start = Clock::now();
    auto now = start;
    do {
        work();
        ++calls;
        now = Clock::now();
    } while (now - start < std::chrono::milliseconds(50));
    return std::chrono::duration<double>(now - start).count() / static_cast<double>(calls);
}

void BM_Decide(benchmark::State& state)
{
    const SceneState scene = sceneOf(state);
    const Size size = sizeOf(state);
    DefaultRandomSource random(1);
    FrameRecording frame;
    for (auto _ : state) {
        recordOne(frame, scene, size, random);
        benchmark::DoNotOptimize(frame.calls().data());
    }
}

void BM_Render(benchmark::State& state)
{
    const SceneState scene = sceneOf(state);
    const Size size = sizeOf(state);
    // Several frames in turn: the random placing of shapes changes the cost.
    constexpr int kFrames = 16;
    DefaultRandomSource random(1);
    std::vector<FrameRecording> frames(kFrames);
    for (FrameRecording& frame : frames)
        recordOne(frame, scene, size, random);
    QImage image(size.width, size.height, kWindowFormat);
    image.fill(0);
    FrameRenderer renderer;

    std::size_t next = 0;
    for (auto _ : state) {
        renderer.render(frames[next], image);
        next = (next + 1) % kFrames;
        benchmark::DoNotOptimize(image.constBits());
    }

    // The same run measures the two yardsticks over the same frames, so the
    // ratios compare like with like on a machine whose speed drifts.
    auto allFrames = [&](auto&& draw) {
        return [&] {
            for (const FrameRecording& frame : frames)
                draw(frame);
        };
    };
    const double render =
        secondsPerCall(allFrames([&](const FrameRecording& f) { renderer.render(f, image); }));
    const double fill = kFrames * secondsPerCall([&] { image.fill(0xFF00FFFFu); });
    const double naive =
        secondsPerCall(allFrames([&](const FrameRecording& f) { plainRender(f, image); }));
    state.counters["render/fill"] = render / fill;
    state.counters["render/naive"] = render / naive;
}

void BM_Fill(benchmark::State& state)
{
    const Size size = sizeOf(state);
    QImage image(size.width, size.height, kWindowFormat);
    for (auto _ : state) {
        image.fill(0xFF00FFFFu);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Naive(benchmark::State& state)
{
    const SceneState scene = sceneOf(state);
    const Size size = sizeOf(state);
    DefaultRandomSource random(1);
    FrameRecording frame;
    recordOne(frame, scene, size, random);
    QImage image(size.width, size.height, kWindowFormat);
    for (auto _ : state) {
        plainRender(frame, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// A steady-state frame as the window makes it: decide, then render.
void BM_DecideAndRender(benchmark::State& state)
{
    const SceneState scene = sceneOf(state);
    const Size size = sizeOf(state);
    DefaultRandomSource random(1);
    FrameRecording frame;
    QImage image(size.width, size.height, kWindowFormat);
    FrameRenderer renderer;
    recordOne(frame, scene, size, random);  // warm up
    renderer.render(frame, image);

    const std::size_t before = testing::allocationsSoFar();
    long long frames = 0;
    for (auto _ : state) {
        recordOne(frame, scene, size, random);
        renderer.render(frame, image);
        benchmark::DoNotOptimize(image.constBits());
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(testing::allocationsSoFar() - before) / static_cast<double>(frames);
}

// Every weather under every sky (3 and 4 paint as day and night), at every size.
void everyScene(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"size", "weather", "time"});
    for (int size = 0; size < static_cast<int>(std::size(kSizes)); ++size)
        for (int weather = 0; weather < kWeatherKinds; ++weather)
            for (int time = 0; time < 3; ++time)
                b->Args({size, weather, time});
}

void everySize(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"size"});
    b->Arg(0)->Arg(1);
}

// Plain QPainter drawing runs last: its heavy use of the heap and of wide
// vector instructions slows whatever runs right after it.
BENCHMARK(BM_Decide)->Apply(everyScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecideAndRender)->Apply(everyScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fill)->Apply(everySize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Render)->Apply(everyScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Naive)->Apply(everyScene)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvalen::bench

BENCHMARK_MAIN();
