#pragma once

#include "drawing_surface.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace corvalen::testing {

// One call on a drawing surface, read from bytes (fuzzer input or a seeded
// random stream): the six drawing calls and the two size queries.
struct ScriptCall {
    enum class Op : std::uint8_t {
        BackColor,
        FillStyle,
        FillColor,
        Circle,
        Cls,
        Line,
        ScaleWidth,
        ScaleHeight
    };
    Op op = Op::Cls;
    ColorRef color = 0;
    int style = 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // a circle's radius is x2
};

// Reads bytes as calls. Coordinates and radii are mostly on a 1/64-unit
// grid within +-512 units, or near the image's edges, and otherwise taken
// from the values that break arithmetic: huge, negative, NaN, infinite.
class ScriptReader {
public:
    ScriptReader(std::span<const std::uint8_t> bytes, float width, float height)
        : bytes_(bytes), width_(width), height_(height)
    {
    }

    std::vector<ScriptCall> calls()
    {
        std::vector<ScriptCall> calls;
        while (pos_ < bytes_.size()) {
            ScriptCall call;
            call.op = static_cast<ScriptCall::Op>(byte() % 8);
            switch (call.op) {
            case ScriptCall::Op::BackColor:
            case ScriptCall::Op::FillColor: call.color = colour(); break;
            case ScriptCall::Op::FillStyle: call.style = byte() % 3 == 0 ? kFillSolid : 1; break;
            case ScriptCall::Op::Circle:
                call.color = colour();
                call.x1 = coordinate(width_);
                call.y1 = coordinate(height_);
                call.x2 = coordinate(16);
                break;
            case ScriptCall::Op::Line:
                call.color = colour();
                call.x1 = coordinate(width_);
                call.y1 = coordinate(height_);
                call.x2 = coordinate(width_);
                call.y2 = coordinate(height_);
                break;
            default: break;
            }
            calls.push_back(call);
        }
        return calls;
    }

private:
    std::uint8_t byte() { return pos_ < bytes_.size() ? bytes_[pos_++] : 0; }

    ColorRef colour()
    {
        // A few colours, so that discs often share their outline's colour.
        static constexpr ColorRef kColours[] = {rgb(255, 255, 0), rgb(0, 255, 255),
                                                rgb(255, 255, 255), rgb(128, 128, 128)};
        const std::uint8_t b = byte();
        return b < 192 ? kColours[b % 4] : rgb(b, 255 - b, b * 7 % 256);
    }

    float coordinate(float extent)
    {
        constexpr float kInf = std::numeric_limits<float>::infinity();
        // clang-format off
        static constexpr float kSpecial[] = {
            0.0f, -0.0f, 1e-30f, -1e-30f, 3e7f, -3e7f, 1e8f, -1e8f, 2e9f, -2e9f, 1e30f,
            -1e30f, std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
            kInf, -kInf, std::numeric_limits<float>::quiet_NaN()};
        // clang-format on
        constexpr int kSpecials = sizeof(kSpecial) / sizeof(kSpecial[0]);
        const std::uint8_t kind = byte();
        const auto grid = static_cast<std::int16_t>(byte() | (byte() << 8));
        if (kind < kSpecials)
            return kSpecial[kind];
        if (kind < 128)  // near an edge: 0 or the extent, give or take two units
            return (kind & 1 ? std::round(extent * 64) / 64 : 0.0f) +
                   static_cast<float>(grid % 256) / 64.0f;
        return static_cast<float>(grid) / 64.0f;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    float width_, height_;
};

// Makes the calls on a surface, each coordinate moved by (dx, dy) units.
inline void play(std::span<const ScriptCall> calls, DrawingSurface& surface, float dx = 0,
                 float dy = 0)
{
    using Op = ScriptCall::Op;
    for (const ScriptCall& c : calls) {
        switch (c.op) {
        case Op::BackColor: surface.setBackColor(c.color); break;
        case Op::FillStyle: surface.setFillStyle(c.style); break;
        case Op::FillColor: surface.setFillColor(c.color); break;
        case Op::Circle: surface.circle(c.x1 + dx, c.y1 + dy, c.x2, c.color); break;
        case Op::Cls: surface.cls(); break;
        case Op::Line: surface.line(c.x1 + dx, c.y1 + dy, c.x2 + dx, c.y2 + dy, c.color); break;
        case Op::ScaleWidth: (void)surface.scaleWidth(); break;
        case Op::ScaleHeight: (void)surface.scaleHeight(); break;
        }
    }
}

// Whether moving the calls by whole pixels moves their pixels exactly: each
// position is on the 1/64 grid and small enough for floats to keep its
// fraction, or so far off or invalid that the shape is skipped either way.
inline bool movesExactly(std::span<const ScriptCall> calls)
{
    auto exact = [](float v) {
        return !std::isfinite(v) || std::abs(v) >= 1e9f ||
               (std::abs(v) <= 4096 && std::floor(v * 64) == v * 64);
    };
    for (const ScriptCall& c : calls) {
        if (c.op == ScriptCall::Op::Circle && !(exact(c.x1) && exact(c.y1)))
            return false;
        if (c.op == ScriptCall::Op::Line &&
            !(exact(c.x1) && exact(c.y1) && exact(c.x2) && exact(c.y2)))
            return false;
    }
    return true;
}

}  // namespace corvalen::testing
