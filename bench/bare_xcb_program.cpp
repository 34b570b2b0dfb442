// The floor for bench/measure-running.sh: the least any program can spend to
// put a whole window of new pixels on an X server every 10 ms. Bare xcb, one
// MIT-SHM image the size of the window, one ShmPutImage of all of it per
// frame, and the next frame only after the server says it has read the last.
// No toolkit, no drawing beyond touching one row so every frame differs.
// It writes the same stats file as the program (CORVALEN_FRAME_STATS), so
// the script times both alike.
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
// A new frame is started at most every 10 ms, and only once the previous put has completed.
constexpr auto kFramePeriod = std::chrono::milliseconds(10);
constexpr auto kStatsPeriod = std::chrono::milliseconds(500);

// A shared-memory image the size of the window.
struct SharedImage {
    xcb_shm_seg_t segment = 0;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
};

bool makeImage(xcb_connection_t* c, SharedImage& image, int width, int height)
{
    // On a resize, the old segment is detached from both the server and this process before a new
    // one is made.
    if (image.pixels) {
        xcb_shm_detach(c, image.segment);
        shmdt(image.pixels);
        image.pixels = nullptr;
    }
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* at = shmat(id, nullptr, 0);
    // Marking the segment for removal right away lets it disappear once the last attachment goes,
    // even if the program dies.
    shmctl(id, IPC_RMID, nullptr);
    if (at == reinterpret_cast<void*>(-1))
        return false;
    image.pixels = static_cast<unsigned char*>(at);
    std::memset(image.pixels, 0x60, bytes);
    image.segment = xcb_generate_id(c);
    xcb_shm_attach(c, image.segment, static_cast<std::uint32_t>(id), 0);
    image.width = width;
    image.height = height;
    return true;
}

void writeStats(const char* path, long long frames)
{
    const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              Clock::now().time_since_epoch())
                              .count();
    // The line goes to a side file that is renamed over the path, so a reader sees either the old
    // line or the new one, never half of one.
    const std::string temporary = std::string(path) + ".new";
    if (FILE* file = std::fopen(temporary.c_str(), "w")) {
        // All three counts are the number of completed puts, since every frame here is shown as
        // soon as it is drawn.
        std::fprintf(file, "ticks=%lld rendered=%lld presented=%lld ns=%lld\n", frames, frames,
                     frames, now);
        std::fclose(file);
        std::rename(temporary.c_str(), path);
    }
}

}  // namespace

int main()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "bare-xcb: no X display\n");
        return 1;
    }
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present) {
        std::fprintf(stderr, "bare-xcb: the X server has no MIT-SHM\n");
        return 1;
    }
    // The completion event's code is the extension's event base plus its offset, known only once
    // the server has answered.
    const std::uint8_t completionEvent = shm->first_event + XCB_SHM_COMPLETION;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // Structure notify brings the map, unmap and configure events that track whether the window is
    // visible and how big it is.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    int width = 209, height = 200;
    xcb_create_window(c, screen->root_depth, window, screen->root, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                      &mask);
    const char title[] = "Bare xcb";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    xcb_map_window(c, window);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);

    SharedImage image;
    if (!makeImage(c, image, width, height)) {
        std::fprintf(stderr, "bare-xcb: no shared memory\n");
        return 1;
    }
    xcb_flush(c);
    const char* statsPath = std::getenv("CORVALEN_FRAME_STATS");
    long long frames = 0;
    bool putPending = false, mapped = false;
    auto nextFrame = Clock::now();
    auto nextStats = Clock::now() + kStatsPeriod;
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        // Drains every queued event without blocking.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            // The mask strips the high bit that marks events sent by another client.
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == completionEvent) {
                putPending = false;
                // A frame counts only once the server reports that it has read the image, not when
                // it is sent.
                ++frames;
            } else if (type == XCB_MAP_NOTIFY) {
                mapped = true;
            } else if (type == XCB_UNMAP_NOTIFY) {
                mapped = false;
            } else if (type == XCB_CONFIGURE_NOTIFY) {
                auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                width = configure->width;
                height = configure->height;
            }
            std::free(event);
        }
        // A broken connection ends the program quietly with status 0.
        if (xcb_connection_has_error(c))
            return 0;
        const auto now = Clock::now();
        if (statsPath && now >= nextStats) {
            writeStats(statsPath, frames);
            // Advancing by the period instead of resetting to now keeps the writes on a 500 ms
            // grid.
            nextStats += kStatsPeriod;
        }
        if (now >= nextFrame) {
            nextFrame += kFramePeriod;
            // After falling more than a period behind, the schedule restarts from now instead of
            // firing the missed frames back to back. With nextFrame 100 and now 125, it becomes
            // 135.
            if (nextFrame < now)
                nextFrame = now + kFramePeriod;
            if (mapped && !putPending) {
                // The image is remade only here, while no put is pending, so the server is never
                // reading a segment that is being replaced.
                if (width != image.width || height != image.height)
                    makeImage(c, image, width, height);
                // Only the first row changes, with each byte set to the low 8 bits of the frame
                // count.
                std::memset(image.pixels, int(frames & 0xff), std::size_t(image.width) * 4);
                // The whole image goes to the window's corner. The send_event flag of 1 asks for
                // the completion event that clears putPending.
                xcb_shm_put_image(c, window, gc, std::uint16_t(image.width),
                                  std::uint16_t(image.height), 0, 0, std::uint16_t(image.width),
                                  std::uint16_t(image.height), 0, 0, screen->root_depth,
                                  XCB_IMAGE_FORMAT_Z_PIXMAP, 1, image.segment, 0);
                xcb_flush(c);
                putPending = true;
            }
        }
        // poll sleeps until the next frame or stats time, or until the server sends something.
        // Rounding up keeps it from waking early and spinning, and a time already past gives 0,
        // which returns at once.
        const auto wait = std::min(nextFrame, nextStats) - Clock::now();
        const int ms = int(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
        poll(&fd, 1, ms > 0 ? ms : 0);
    }
}
