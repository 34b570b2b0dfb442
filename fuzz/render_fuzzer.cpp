// Drives the raster surface with call sequences made from the fuzzer's
// bytes — edge, huge, negative, NaN and infinite positions and radii — on
// images of 0 to 300 pixels a side at pixel ratios 1, 1.25, 1.5 and 2, and
// checks that nothing is written outside the image and that the same calls
// moved by whole pixels on a larger image give the same pixels.
#include "call_script.h"
#include "disc_stamps.h"
#include "raster_surface.h"

#include <QImage>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

namespace corvalen {
namespace {

// Pixels of this value lie around the image: the surface writes only
// opaque pixels, so any change to one is a write outside the image.
constexpr std::uint32_t kGuard = 0x00A55AA5u;
constexpr int kGuardBand = 8;

[[noreturn]] void fail(const char* what, int width, int height, double ratio)
{
    std::fprintf(stderr, "render fuzzer: %s (%d x %d at ratio %g)\n", what, width, height, ratio);
    std::abort();
}

// An image whose pixels sit inside a guard band of a larger buffer.
class GuardedImage {
public:
    GuardedImage(int width, int height, qreal ratio)
        : width_(width),
          height_(height),
          stride_(width + 2 * kGuardBand),
          buffer_(static_cast<std::size_t>(stride_) * (height + 2 * kGuardBand), kGuard),
          image_(reinterpret_cast<uchar*>(
                     &buffer_[static_cast<std::size_t>(kGuardBand * stride_ + kGuardBand)]),
                 width, height, stride_ * 4, QImage::Format_RGB32)
    {
        image_.setDevicePixelRatio(ratio);
        image_.fill(0xFF000000u);
    }

    QImage& image() { return image_; }

    bool guardIntact() const
    {
        for (int y = 0; y < height_ + 2 * kGuardBand; ++y) {
            for (int x = 0; x < stride_; ++x) {
                const bool inside = x >= kGuardBand && x < kGuardBand + width_ && y >= kGuardBand &&
                                    y < kGuardBand + height_;
                if (!inside && buffer_[static_cast<std::size_t>(y * stride_ + x)] != kGuard)
                    return false;
            }
        }
        return true;
    }

private:
    int width_, height_, stride_;
    std::vector<std::uint32_t> buffer_;
    QImage image_;
};

void drawOn(QImage& image, std::span<const testing::ScriptCall> calls, float dx, float dy)
{
    DiscStamps stamps;
    RasterSurface surface(image, stamps);
    testing::play(calls, surface, dx, dy);
    surface.finish();
}

}  // namespace
}  // namespace corvalen

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvalen;
    if (size < 5)
        return 0;
    static constexpr double kRatios[] = {1, 1.25, 1.5, 2};
    const double ratio = kRatios[data[0] % 4];
    const int width = (data[1] | data[2] << 8) % 301;
    const int height = (data[3] | data[4] << 8) % 301;
    const auto units = static_cast<float>(1 / ratio);
    const std::vector<testing::ScriptCall> calls =
        testing::ScriptReader({data + 5, size - 5}, width * units, height * units).calls();

    GuardedImage guarded(width, height, ratio);
    {
        DiscStamps stamps;
        RasterSurface surface(guarded.image(), stamps);
        // (An image with no width has no height either.)
        const QImage& image = guarded.image();
        if (std::abs(surface.scaleWidth() * ratio - image.width()) > 1e-3 ||
            std::abs(surface.scaleHeight() * ratio - image.height()) > 1e-3)
            fail("the scale size is not the image's size in units", width, height, ratio);
        testing::play(calls, surface);
        surface.finish();
    }
    if (!guarded.guardIntact())
        fail("a pixel outside the image was written", width, height, ratio);

    // 15 and 30 pixels are whole multiples of a 64th of a unit at each ratio.
    if (width == 0 || height == 0 || !testing::movesExactly(calls))
        return 0;
    const int dx = data[0] & 4 ? 30 : 15, dy = data[0] & 8 ? 30 : 15;
    QImage larger(width + dx + 7, height + dy + 3, QImage::Format_RGB32);
    larger.setDevicePixelRatio(ratio);
    larger.fill(0xFF000000u);
    drawOn(larger, calls, dx * units, dy * units);
    for (int y = 0; y < height; ++y) {
        const auto* a = reinterpret_cast<const std::uint32_t*>(guarded.image().constScanLine(y));
        const auto* b = reinterpret_cast<const std::uint32_t*>(larger.constScanLine(y + dy)) + dx;
        for (int x = 0; x < width; ++x)
            if (a[x] != b[x])
                fail("moved calls gave other pixels", width, height, ratio);
    }
    return 0;
}
