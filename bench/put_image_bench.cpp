// What sending a frame's changed area to an X server costs: one
// MIT-SHM PutImage request per rectangle, so a set of rectangles costs a
// per-request part and a per-pixel part. It times batches of equal
// rectangles of several sizes, each batch ended by waiting for the server,
// and fits the two parts; FrameDamage's rule for joining rectangles uses
// them. Run it on the display the program draws to (or Xvfb):
//   DISPLAY=:1 build/bench/put_image_bench
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// Microseconds.
struct Fit {
    double perRequest = 0, perPixel = 0;
};

}  // namespace

int main()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "put_image_bench: no X display\n");
        return 1;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, kWidth, kHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c, window);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);

    const std::size_t bytes = std::size_t{kWidth} * kHeight * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
        std::fprintf(stderr, "put_image_bench: no shared memory\n");
        return 1;
    }
    auto* pixels = static_cast<unsigned char*>(shmat(id, nullptr, 0));
    shmctl(id, IPC_RMID, nullptr);
    std::memset(pixels, 0x40, bytes);
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    xcb_shm_attach(c, segment, static_cast<std::uint32_t>(id), 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    // Each batch sends `count` rectangles of side `side` spread over the
    // window, then waits for the server's answer, as a frame does.
    auto batch = [&](int count, int side) {
        int x = 0, y = 0;
        for (int i = 0; i < count; ++i) {
            xcb_shm_put_image(c, window, gc, kWidth, kHeight, static_cast<std::uint16_t>(x),
                              static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(side),
                              static_cast<std::uint16_t>(side), static_cast<std::int16_t>(x),
                              static_cast<std::int16_t>(y), screen->root_depth,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
            x += side + 7;
            if (x + side > kWidth) {
                x = 0;
                y = (y + side + 5) % (kHeight - side);
            }
        }
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    };
    auto microseconds = [&](int count, int side) {
        using Clock = std::chrono::steady_clock;
        int rounds = 0;
        const auto start = Clock::now();
        auto now = start;
        do {
            batch(count, side);
            ++rounds;
            now = Clock::now();
        } while (now - start < std::chrono::milliseconds(300));
        return std::chrono::duration<double, std::micro>(now - start).count() / rounds;
    };

    // Alternating the sizes in one run: the machine is shared.
    constexpr int kSides[] = {1, 16, 64, 256};
    constexpr int kCount = 64;
    double sum[4] = {};
    for (int round = 0; round < 3; ++round)
        for (int s = 0; s < 4; ++s)
            sum[s] += microseconds(kCount, kSides[s]) / 3;
    std::printf("%d requests of side n, per request (us):\n", kCount);
    for (int s = 0; s < 4; ++s)
        std::printf("  n = %3d: %.2f us, %.3f ns/pixel\n", kSides[s], sum[s] / kCount,
                    1000 * sum[s] / kCount / (kSides[s] * kSides[s]));
    // A one-pixel request is all overhead; the pixels' cost is the slope
    // from 16 to 256 pixels a side.
    Fit fit;
    fit.perRequest = sum[0] / kCount;
    fit.perPixel = (sum[3] - sum[1]) / kCount / (256.0 * 256 - 16.0 * 16);
    std::printf(
        "fit: %.2f us per request + %.3f ns per pixel: a request costs as much as %.0f "
        "pixels\n",
        fit.perRequest, 1000 * fit.perPixel, fit.perRequest / fit.perPixel);
    xcb_shm_detach(c, segment);
    shmdt(pixels);
    xcb_disconnect(c);
    return 0;
}
