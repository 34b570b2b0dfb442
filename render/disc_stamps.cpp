/*
 * Keeps pre-drawn alpha masks for small discs, one set of sixteen sub-pixel phases per radius, in
 * a cache of at most four radii. find looks a radius up by exact float match and builds a new set
 * with make on a miss. When the cache is full, the new set overwrites the slot after the last one
 * replaced, so the oldest set is rebuilt first. A returned pointer stays valid only until a later
 * find builds a new set.
 */
#include "disc_stamps.h"

#include <algorithm>
#include <cmath>

namespace corvalen {

const DiscStamps::Stamp* DiscStamps::find(float outerRadius, int phaseX, int phaseY)
{
    // The negated test also turns away NaN, not just radii above kLargest.
    if (!(outerRadius <= kLargest))
        return nullptr;
    // phaseX and phaseY are taken to be in [0, kPhases); make stores phases with y in the outer
    // loop, so this index matches.
    const std::size_t phase = static_cast<std::size_t>(phaseY * kPhases + phaseX);
    for (const Entry& entry : entries_)
        if (entry.outerRadius == outerRadius)
            return &entry.phases[phase];
    if (entries_.size() < kEntries) {
        entries_.push_back(make(outerRadius));
        return &entries_.back().phases[phase];
    }
    Entry& slot = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    slot = make(outerRadius);
    return &slot.phases[phase];
}

DiscStamps::Entry DiscStamps::make(float outerRadius)
{
    Entry entry{outerRadius, {}};
    // One pixel of margin keeps the offset centre's edge inside the stamp. For example, a radius
    // of 2.5 gives reach 4, size 9, and phase (1, 0) puts the centre at (4.25, 4).
    const int reach = static_cast<int>(std::ceil(outerRadius)) + 1;
    const int size = 2 * reach + 1;
    for (int py = 0; py < kPhases; ++py) {
        for (int px = 0; px < kPhases; ++px) {
            Stamp stamp;
            stamp.size = size;
            stamp.origin = reach;
            stamp.rows.resize(static_cast<std::size_t>(size));
            stamp.alpha.resize(static_cast<std::size_t>(size * size));
            // The centre sits this far into the origin pixel.
            const float cx = static_cast<float>(reach) + static_cast<float>(px) / kPhases;
            const float cy = static_cast<float>(reach) + static_cast<float>(py) / kPhases;
            for (int y = 0; y < size; ++y) {
                Row row{static_cast<std::int16_t>(size), -1, static_cast<std::int16_t>(size), -1};
                for (int x = 0; x < size; ++x) {
                    const float dx = static_cast<float>(x) + 0.5f - cx;
                    const float dy = static_cast<float>(y) + 0.5f - cy;
                    const float cover =
                        std::clamp(outerRadius - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                    // Rounds to 0 to 256, so only a fully covered pixel reaches 256 and counts as
                    // solid.
                    const auto a = static_cast<std::uint16_t>(cover * 256.0f + 0.5f);
                    stamp.alpha[static_cast<std::size_t>(y * size + x)] = a;
                    if (a == 0)
                        continue;
                    row.first = std::min<std::int16_t>(row.first, static_cast<std::int16_t>(x));
                    row.last = std::max<std::int16_t>(row.last, static_cast<std::int16_t>(x));
                    if (a == 256) {
                        row.solidFirst =
                            std::min<std::int16_t>(row.solidFirst, static_cast<std::int16_t>(x));
                        row.solidLast =
                            std::max<std::int16_t>(row.solidLast, static_cast<std::int16_t>(x));
                    }
                }
                // An empty row (last = -1) ends up with solidFirst 0 and solidLast -1, still an
                // empty run.
                if (row.solidFirst > row.solidLast) {  // all edge: an empty run at its end
                    row.solidFirst = static_cast<std::int16_t>(row.last + 1);
                    row.solidLast = row.last;
                }
                stamp.rows[static_cast<std::size_t>(y)] = row;
            }
            entry.phases.push_back(std::move(stamp));
        }
    }
    return entry;
}

}  // namespace corvalen
