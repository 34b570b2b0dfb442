#pragma once

#include "frame_damage.h"

#include <QImage>
#include <QSize>

#include <array>
#include <cstddef>

struct wl_buffer;
struct wl_shm;
struct wl_shm_pool;

namespace corvalen {

// Two buffers of a surface's pixels in one pool of shared memory, and which
// of them the compositor may still read: a buffer is busy from its commit
// until the compositor releases it, and a frame is drawn only into a free
// one.
class WaylandBufferPair {
public:
    struct Buffer {
        wl_buffer* buffer = nullptr;
        QImage image;       // over the pool's memory
        DamageRects stale;  // drawn into the other buffer since this one was
        bool busy = false;  // the compositor may still read it
    };

    WaylandBufferPair() = default;
    ~WaylandBufferPair() { drop(); }
    WaylandBufferPair(const WaylandBufferPair&) = delete;
    WaylandBufferPair& operator=(const WaylandBufferPair&) = delete;

    // Two fresh buffers of `pixels` at the buffer scale `scale`, each wholly
    // stale; false, with none, for no pixels or no memory.
    bool make(wl_shm* shm, QSize pixels, int scale);
    void drop();
    bool isMade() const { return pool_ != nullptr; }

    // A buffer the compositor does not hold, or null.
    Buffer* freeBuffer();
    std::array<Buffer, 2>& buffers() { return buffers_; }

private:
    static void released(void* data, wl_buffer* buffer);

    wl_shm_pool* pool_ = nullptr;
    void* memory_ = nullptr;
    std::size_t memoryBytes_ = 0;
    std::array<Buffer, 2> buffers_{};
};

}  // namespace corvalen
