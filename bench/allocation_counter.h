#pragma once

#include <cstddef>

namespace corvalen::bench {

// How many times operator new has run in this process so far.
std::size_t allocationsSoFar();

}  // namespace corvalen::bench
