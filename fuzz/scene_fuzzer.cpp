// Drives the scene core with commands made from the fuzzer's bytes — set
// weather, set time, pick at random, resize (zero, one, odd and huge sizes),
// tick — and checks after every tick what a frame promises.
#include "frame_recording.h"
#include "paint_frame.h"
#include "random_source.h"
#include "scene_state.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace corvalen {
namespace {

// The largest widget side Qt allows: no window is ever larger.
constexpr float kLargestSide = 16777215.0f;

// Hands out the input's bytes most significant first, padding with zeros once the input runs out,
// so a command read at the very end still gets a value.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return position_ == size_; }
    std::uint32_t take(int bytes)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | (empty() ? 0u : data_[position_++]);
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Random values from the input while it lasts (so 0 and the top value turn
// up), then from a fixed generator, so every tick can finish.
class FuzzRandom final : public RandomSource {
public:
    explicit FuzzRandom(ByteReader& bytes) : bytes_(bytes) {}
    float next() override
    {
        // Once the input is spent, a generator seeded with 7 takes over, so a run replays the same
        // way from the same input.
        if (bytes_.empty())
            return fallback_.next();
        // Three bytes times 2^-24 span 0 to just under 1: 0x000000 gives 0, 0xFFFFFF gives 1 -
        // 2^-24, never 1.
        return static_cast<float>(bytes_.take(3)) * 0x1p-24f;
    }

private:
    ByteReader& bytes_;
    DefaultRandomSource fallback_{7};
};

[[noreturn]] void broken(const char* what, std::size_t call)
{
    std::fprintf(stderr, "frame broken at call %zu: %s\n", call, what);
    std::abort();
}

void require(bool ok, const char* what, std::size_t call = 0)
{
    if (!ok)
        broken(what, call);
}

bool isWhole(float v) { return std::floor(v) == v; }

// A random coordinate: a whole number in [0, side), or 0 on an empty side.
bool isRandomCoordinate(float v, float side)
{
    // With side 209 the coordinates 0 to 208 pass; with side 0 only 0 does.
    return isWhole(v) && v >= 0 && (side == 0 ? v == 0 : v < side);
}

void checkFrame(const FrameRecording& frame, const SceneState& scene)
{
    using Op = DrawCall::Op;
    const auto calls = frame.calls();
    const float w = frame.scaleWidth(), h = frame.scaleHeight();
    // A recording that ran over its capacity lost calls, so nothing after it could be checked.
    require(!frame.overflowed(), "the recording ran over its capacity");
    require(calls.size() >= 6, "too few calls for a sky");
    require(calls[0].op == Op::Interval && calls[0].value == kFrameIntervalMs,
            "a frame starts by asking for 10 ms");
    require(calls[1].op == Op::Cls, "a frame erases before it paints");
    require(calls[2].op == Op::BackColor, "the sky sets the background");

    const bool night =
        scene.timeOfDay == TimeOfDay::Night || scene.timeOfDay == TimeOfDay::RandomNight;
    // The first 6 calls, 8 at night, belong to the sky and are left out of the counts of lines and
    // circles.
    const std::size_t skyEnd = night ? 8 : 6;
    int lines = 0, circles = 0, intervals = 0, lastInterval = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const DrawCall& c = calls[i];
        // Finiteness is checked on every call, the sky's included.
        for (float v : {c.x1, c.y1, c.x2, c.y2})
            require(std::isfinite(v), "a coordinate or radius is not finite", i);
        if (c.op == Op::Interval) {
            ++intervals;
            lastInterval = c.value;
        }
        if (i < skyEnd)
            continue;
        if (c.op == Op::Line) {
            ++lines;
            if (scene.weather == WeatherKind::Rain) {
                require(isRandomCoordinate(c.x1, w) && isRandomCoordinate(c.y1, h),
                        "a raindrop starts outside the area", i);
            } else {
                // Lines in weather other than rain are taken as the storm's flame, which must
                // stand on the bottom edge.
                require(isRandomCoordinate(c.x1, w) && c.y1 == h,
                        "the flame does not stand on the bottom edge", i);
            }
        } else if (c.op == Op::Circle) {
            ++circles;
            // Cloud puffs are exempt from the area check.
            if (scene.weather != WeatherKind::Cloudy)
                require(isRandomCoordinate(c.x1, w) && isRandomCoordinate(c.y1, h),
                        "a flake or meteor lies outside the area", i);
        }
    }

    const bool cloudy = scene.weather == WeatherKind::Cloudy;
    // Cloudy weather asks for a second interval after the first, so the last one asked for must be
    // the cloudy one.
    require(lastInterval == (cloudy ? kCloudyIntervalMs : kFrameIntervalMs),
            "the interval does not match the weather");
    require(intervals == (cloudy ? 2 : 1), "the interval was asked for the wrong number of times");
    switch (scene.weather) {
    case WeatherKind::Rain:
        require(lines >= 15 && lines <= 24 && circles == 0, "rain is not 15 to 24 drops");
        break;
    case WeatherKind::Snow:
        require(circles >= 30 && circles <= 49 && lines == 0, "snow is not 30 to 49 flakes");
        break;
    case WeatherKind::Clear:
        require(circles == 0 && lines == 0, "clear weather drew something");
        break;
    case WeatherKind::Armageddon:
        require(circles <= 19 && lines == 4, "the storm is not 0 to 19 meteors and a flame");
        break;
    case WeatherKind::Cloudy:
        require(circles == 400 && lines == 0, "clouds are not 400 puffs");
        break;
    }
}

float sizeFrom(ByteReader& bytes)
{
    // Picks one of six kinds of size, so zero, one, fractional and near-largest sizes turn up
    // often.
    switch (bytes.take(1) % 6) {
    case 0: return 0;
    case 1: return 1;
    case 2: return static_cast<float>(bytes.take(2));                 // ordinary
    case 3: return static_cast<float>(bytes.take(2)) / 16.0f;         // fractional
    // At most 255 below the largest side.
    case 4: return kLargestSide - static_cast<float>(bytes.take(1));  // the largest
    // Modulo 2^24 keeps the value at or under 16777215, which a float holds exactly.
    default: return static_cast<float>(bytes.take(3) % 16777216u);    // anything
    }
}

}  // namespace
}  // namespace corvalen

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvalen;
    ByteReader bytes(data, size);
    FuzzRandom random(bytes);
    SceneState scene;
    // The first bytes choose the starting scene before any command is read.
    PickRandomScene(scene, random);
    FrameRecording frame;
    // This size holds until a resize command comes.
    float width = 209, height = 200;
    int ticks = 0;
    // At most 64 ticks, so each input finishes in bounded time even with the generator feeding
    // values.
    while (!bytes.empty() && ticks < 64) {
        switch (bytes.take(1) % 5) {
        case 0: scene.setWeather(static_cast<WeatherKind>(bytes.take(1) % kWeatherKinds)); break;
        // Only values 0 to 2 are set directly here.
        case 1: scene.setTimeOfDay(static_cast<TimeOfDay>(bytes.take(1) % 3)); break;
        case 2: PickRandomScene(scene, random); break;
        case 3:
            width = sizeFrom(bytes);
            height = sizeFrom(bytes);
            break;
        case 4:
            // The frame is begun with the current size, which may be zero, fractional or the
            // largest.
            frame.beginFrame(width, height);
            PaintFrame(scene, {frame, frame, random});
            // Checked after each tick, so the input that broke a frame is the one being run.
            checkFrame(frame, scene);
            ++ticks;
            break;
        }
    }
    return 0;
}
