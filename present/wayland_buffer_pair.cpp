/*
 * Makes, hands out and frees two XRGB buffers that share one memfd-backed shared-memory pool with
 * the compositor. make() first drops what was made before, then maps memory for both buffers and
 * puts a wl_buffer and a QImage over each half, each wholly stale and not busy. released() clears
 * busy when the compositor lets a buffer go, and freeBuffer() picks the first made buffer that is
 * not busy.
 */
#include "wayland_buffer_pair.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>

namespace corvalen {

void WaylandBufferPair::released(void* data, wl_buffer* buffer)
{
    // data is the pair registered in make(); comparing pointers finds which of the two buffers was
    // released.
    for (Buffer& b : static_cast<WaylandBufferPair*>(data)->buffers_)
        if (b.buffer == buffer)
            b.busy = false;
}

void WaylandBufferPair::drop()
{
    for (Buffer& b : buffers_) {
        if (b.buffer)
            wl_buffer_destroy(b.buffer);
        // Resetting the entry also clears busy and stale, and freeBuffer() returns null until
        // make() succeeds again.
        b = Buffer{};
    }
    if (pool_)
        wl_shm_pool_destroy(pool_);
    pool_ = nullptr;
    if (memory_)
        munmap(memory_, memoryBytes_);
    memory_ = nullptr;
    memoryBytes_ = 0;
}

bool WaylandBufferPair::make(wl_shm* shm, QSize pixels, int scale)
{
    drop();
    if (pixels.isEmpty())
        return false;
    const int stride = pixels.width() * 4;
    // Example: 209×200 pixels gives a stride of 836, 167,200 bytes per buffer and 334,400 for the
    // pool.
    const std::size_t bytes = static_cast<std::size_t>(stride) * pixels.height();
    const int fd = memfd_create("corvalen-sky", MFD_CLOEXEC);
    // The pool size is passed to the compositor as a 32-bit signed int, hence the INT_MAX bound.
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes * buffers_.size())) != 0 ||
        bytes * buffers_.size() > INT_MAX) {
        if (fd >= 0)
            close(fd);
        return false;  // no frames shown; the sky stays as it was
    }
    void* memory =
        mmap(nullptr, bytes * buffers_.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    memory_ = memory;
    memoryBytes_ = bytes * buffers_.size();
    pool_ = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(memoryBytes_));
    close(fd);  // the compositor has its own
    static const wl_buffer_listener bufferListener{&released};
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        Buffer& b = buffers_[i];
        // Buffer i starts at i*bytes in the pool, so the two images never overlap.
        b.buffer = wl_shm_pool_create_buffer(pool_, static_cast<std::int32_t>(i * bytes),
                                             pixels.width(), pixels.height(), stride,
                                             WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(b.buffer, &bufferListener, this);
        b.image = QImage(static_cast<uchar*>(memory_) + i * bytes, pixels.width(),
                         pixels.height(), stride, QImage::Format_RGB32);
        b.image.setDevicePixelRatio(scale);
        b.stale.clear();
        b.stale.add(b.image.rect());
        b.busy = false;
    }
    return true;
}

WaylandBufferPair::Buffer* WaylandBufferPair::freeBuffer()
{
    for (Buffer& b : buffers_)
        if (b.buffer && !b.busy)
            return &b;
    return nullptr;
}

}  // namespace corvalen
