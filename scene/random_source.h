#pragma once

#include <cmath>
#include <cstdint>
#include <random>

namespace corvalen {

// The one source of random numbers; painters and the scene pick draw from it.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A single-precision value r with 0 <= r < 1.
    virtual float next() = 0;
    // Called once at start-up; a source that replays a script ignores it.
    virtual void seedFromClock() {}
};

// Int(r * n): the floor of the exact product. A float times a small whole
// number is exact in double precision, so the result never reaches n.
inline double floorOfProduct(float r, double n) { return std::floor(static_cast<double>(r) * n); }

// The top 24 of 64 random bits scaled into [0, 1): every result is an exact
// float, and the largest, from all bits set, is 1 - 2^-24, never 1.0.
constexpr float unitFloatFromBits(std::uint64_t bits)
{
    return static_cast<float>(bits >> 40) * 0x1p-24f;
}

// The program's generator, seeded once per run.
class DefaultRandomSource final : public RandomSource {
public:
    explicit DefaultRandomSource(std::uint64_t seed = 0) : engine_(seed) {}

    void seed(std::uint64_t seed) { engine_.seed(seed); }
    void seedFromClock() override;

    float next() override { return unitFloatFromBits(engine_()); }

private:
    std::mt19937_64 engine_;
};

}  // namespace corvalen
