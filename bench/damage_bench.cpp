// What working out a frame's changed area costs, how closely it follows the
// pixels that really change, and what repainting only that area saves over a
// whole render, for every weather under every sky. The changed-area
// computation must allocate nothing.
#include "allocation_counter.h"
#include "frame_damage.h"
#include "frame_recording.h"
#include "frame_renderer.h"
#include "paint_frame.h"
#include "random_source.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <iterator>
#include <vector>

namespace corvalen::bench {
namespace {

constexpr QSize kSizes[] = {{209, 200}, {1920, 1080}, {3840, 2160}};
constexpr int kSizeCount = static_cast<int>(std::size(kSizes));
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

// Per frame, in per cent of the window: the area sent, the union of the
// boxes of the shapes that differ between the two pictures (after the
// shapes both draw first alike, as the sun), and the pixels that really
// differ between consecutive whole repaints; and any such pixel the changed
// area misses (there must be none).
struct Figures {
    double sent = 0, boxes = 0, changed = 0, missed = 0;
};

Figures figuresOf(const std::vector<FrameRecording>& frames, QSize size, qint64 rectCost)
{
    const QRect window(QPoint(0, 0), size);
    const std::size_t pixels = static_cast<std::size_t>(size.width()) * size.height();
    FrameRenderer renderer;
    FrameDamage damage(rectCost);
    RasterSurface::State start;
    QImage before(size, QImage::Format_RGB32), after(size, QImage::Format_RGB32);
    std::vector<unsigned char> boxes(pixels), sent(pixels);
    Figures sum;
    for (std::size_t i = 0; i <= frames.size(); ++i) {
        const FrameRecording& frame = frames[i % frames.size()];
        const RasterSurface::State end = FrameRenderer::stateAfter(frame, start);
        renderer.render(frame, after, window, start);
        damage.setFrame(frame, size, 1);
        damage.shown(size, 1);
        if (i > 0) {
            const FrameRecording& last = frames[i - 1];
            std::fill(boxes.begin(), boxes.end(), 0);
            std::fill(sent.begin(), sent.end(), 0);
            const auto a = last.calls(), b = frame.calls();
            std::size_t common = 0;
            while (common < std::min(a.size(), b.size()) && a[common] == b[common])
                ++common;
            for (const auto& calls : {a.subspan(common), b.subspan(common)})
                for (const DrawCall& call : calls) {
                    const QRect r = shapePixels(call, 1, window);
                    for (int y = r.top(); y <= r.bottom() && !r.isEmpty(); ++y)
                        std::fill_n(&boxes[static_cast<std::size_t>(y) * size.width() + r.left()],
                                    r.width(), 1);
                }
            for (const QRect& r : damage.changed())
                for (int y = r.top(); y <= r.bottom(); ++y)
                    std::fill_n(&sent[static_cast<std::size_t>(y) * size.width() + r.left()],
                                r.width(), 1);
            for (int y = 0; y < size.height(); ++y) {
                const auto* p = reinterpret_cast<const QRgb*>(before.constScanLine(y));
                const auto* q = reinterpret_cast<const QRgb*>(after.constScanLine(y));
                for (int x = 0; x < size.width(); ++x) {
                    const std::size_t k = static_cast<std::size_t>(y) * size.width() + x;
                    sum.sent += sent[k];
                    sum.boxes += boxes[k];
                    if (p[x] != q[x]) {
                        sum.changed += 1;
                        sum.missed += 1 - sent[k];
                    }
                }
            }
        }
        std::swap(before, after);
        start = end;
    }
    const double scale = 100.0 / static_cast<double>(frames.size()) / static_cast<double>(pixels);
    return {sum.sent * scale, sum.boxes * scale, sum.changed * scale, sum.missed * scale};
}

void BM_ChangedArea(benchmark::State& state)
{
    const QSize size = kSizes[state.range(0)];
    const std::vector<FrameRecording> frames = recordFrames(sceneOf(state), size);
    FrameDamage damage(state.range(3));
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
    state.counters["sent%"] = 100 * changed / frameCount / (size.width() * size.height());
    state.counters["rects"] = rects / frameCount;
    const Figures figures = figuresOf(frames, size, state.range(3));
    state.counters["boxes%"] = figures.boxes;
    state.counters["changed%"] = figures.changed;
    state.counters["missed%"] = figures.missed;
    state.counters["sent/boxes"] = figures.boxes > 0 ? figures.sent / figures.boxes : 0;
    state.counters["sent/changed"] = figures.changed > 0 ? figures.sent / figures.changed : 0;
}

// Rendering only the changed rectangles of each frame over the last, as the
// window does, against rendering every frame whole.
void BM_RenderChanged(benchmark::State& state)
{
    const QSize size = kSizes[state.range(0)];
    const std::vector<FrameRecording> frames = recordFrames(sceneOf(state), size);
    QImage image(size, QImage::Format_RGB32);
    FrameRenderer renderer;
    FrameDamage damage(state.range(3));
    RasterSurface::State start;
    std::size_t next = 0;
    renderer.render(frames[0], image, image.rect(), start);  // warm: stamps are made here
    const std::size_t before = testing::allocationsSoFar();
    long long count = 0;
    for (auto _ : state) {
        ++count;
        const FrameRecording& frame = frames[next];
        damage.setFrame(frame, size, 1);
        renderer.render(frame, image, damage.changed(), start, true);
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

// The whole window cut into n × n tiles and drawn in one call: what many
// small rectangles cost against one covering the same pixels.
void BM_RenderTiles(benchmark::State& state)
{
    const QSize size = kSizes[state.range(0)];
    const std::vector<FrameRecording> frames = recordFrames(sceneOf(state), size);
    QImage image(size, QImage::Format_RGB32);
    const int n = static_cast<int>(state.range(3));
    std::vector<QRect> tiles;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            tiles.emplace_back(
                QPoint(size.width() * j / n, size.height() * i / n),
                QPoint(size.width() * (j + 1) / n - 1, size.height() * (i + 1) / n - 1));
    FrameRenderer renderer;
    const RasterSurface::State start;
    std::size_t next = 0;
    for (auto _ : state) {
        renderer.render(frames[next], image, tiles, start);
        next = (next + 1) % kFrames;
        benchmark::DoNotOptimize(image.constBits());
    }
}

void someScenesInTiles(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"size", "weather", "time", "tiles"});
    for (int size = 0; size < kSizeCount; ++size)
        for (int weather = 0; weather < kWeatherKinds; ++weather)
            for (int n : {1, 4, 8})
                b->Args({size, weather, 0, n});
}

// Every weather under every sky, at every size.
void everyScene(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"size", "weather", "time"});
    for (int size = 0; size < kSizeCount; ++size)
        for (int weather = 0; weather < kWeatherKinds; ++weather)
            for (int time = 0; time < 3; ++time)
                b->Args({size, weather, time});
}

// The same, for each cost of a rectangle: a request each (put-image, a
// toolkit's buffer, Wayland) or an entry in one clip list.
void everySceneAndRectCost(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"size", "weather", "time", "rectcost"});
    for (int size = 0; size < kSizeCount; ++size)
        for (int weather = 0; weather < kWeatherKinds; ++weather)
            for (int time = 0; time < 3; ++time)
                for (qint64 cost : {kRectCost, kClippedRectCost})
                    b->Args({size, weather, time, cost});
}

BENCHMARK(BM_ChangedArea)->Apply(everySceneAndRectCost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderChanged)->Apply(everySceneAndRectCost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderWhole)->Apply(everyScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderTiles)->Apply(someScenesInTiles)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvalen::bench

BENCHMARK_MAIN();
