#pragma once

#include "random_source.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace corvalen {

// Thrown when a scripted source is asked for more values than it was given.
class RandomsExhausted : public std::runtime_error {
public:
    explicit RandomsExhausted(std::size_t draws)
        : std::runtime_error("ran out of random values after " + std::to_string(draws) + " draws"),
          draws_(draws)
    {
    }
    std::size_t draws() const { return draws_; }

private:
    std::size_t draws_;
};

// Hands out a fixed list of values in order: tests and tools use it to make
// a frame reproducible to the last draw.
class ScriptedRandomSource final : public RandomSource {
public:
    explicit ScriptedRandomSource(std::vector<float> values) : values_(std::move(values)) {}

    float next() override
    {
        if (position_ == values_.size())
            throw RandomsExhausted(position_);
        return values_[position_++];
    }

    std::size_t draws() const { return position_; }
    std::size_t remaining() const { return values_.size() - position_; }

private:
    std::vector<float> values_;
    std::size_t position_ = 0;
};

}  // namespace corvalen
