#pragma once

#include <cstdint>
#include <vector>

namespace corvalen {

// Pre-rasterised one-colour discs for the small circles a frame draws by the
// hundred (cloud puffs, snowflakes on small windows): each is kept at four
// sub-pixel offsets a side, so drawing one is copying runs of pixels and
// blending the few edge pixels from a table, with no square roots. They are
// made when a radius is first seen and kept while it stays in use (a
// snowflake's radius follows the window's width).
class DiscStamps {
public:
    static constexpr int kPhases = 4;         // sub-pixel steps per pixel, each axis
    static constexpr float kLargest = 48.0f;  // larger discs are drawn directly

    // Stamp-relative pixels of one row: [first, solidFirst) and
    // (solidLast, last] are edge pixels, [solidFirst, solidLast] fully
    // covered (empty when solidFirst > solidLast); first > last if none.
    struct Row {
        std::int16_t first, last;
        std::int16_t solidFirst, solidLast;
    };
    struct Stamp {
        int size = 0;                      // square side in pixels
        int origin = 0;                    // stamp pixel (origin, origin) holds the centre's pixel
        std::vector<Row> rows;             // size rows
        std::vector<std::uint16_t> alpha;  // size * size coverages, 0 to 256
    };

    // The stamp for a disc whose pixels are covered by (reach - distance of
    // their centre), clamped to [0, 1], at one sub-pixel phase; null if the
    // disc is too large to keep.
    const Stamp* find(float reach, int phaseX, int phaseY);

private:
    struct Entry {
        float outerRadius;
        std::vector<Stamp> phases;  // kPhases * kPhases
    };
    static Entry make(float outerRadius);

    // Only a few radii are ever in use at once; the oldest makes way.
    static constexpr std::size_t kEntries = 4;
    std::vector<Entry> entries_;
    std::size_t next_ = 0;
};

}  // namespace corvalen
