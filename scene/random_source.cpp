/*
 * Seeds the generator from the system clock, as nanoseconds since the clock's epoch, cast to 64
 * unsigned bits.
 */
#include "random_source.h"

#include <chrono>

namespace corvalen {

void DefaultRandomSource::seedFromClock()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    seed(static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

}  // namespace corvalen
