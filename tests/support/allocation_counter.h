#pragma once

#include <cstddef>

namespace corvalen::testing {

// How many times operator new has run in this process so far.
std::size_t allocationsSoFar();

}  // namespace corvalen::testing
