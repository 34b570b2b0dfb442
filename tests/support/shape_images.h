#pragma once

#include "disc_stamps.h"
#include "painter_surface.h"
#include "raster_surface.h"

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <sstream>

namespace corvalen::testing {

// Collects what a sweep found wrong: every fault is counted, the first few
// are kept to be shown.
struct FaultLog {
    std::ostringstream text;
    int count = 0;

    template <typename... What>
    void operator()(const What&... what)
    {
        if (++count <= 8)
            ((text << what), ...) << '\n';
    }
};

// A black image of the given pixels at the given device pixel ratio.
inline QImage blankImage(int width, int height, qreal ratio)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    return image;
}

// The same calls drawn by the rasteriser and by plain QPainter, each onto a
// fresh black image: draw(surface) makes the calls on a DrawingSurface.
template <typename Draw>
QImage rasterImage(int width, int height, qreal ratio, DiscStamps& stamps, Draw&& draw)
{
    QImage image = blankImage(width, height, ratio);
    RasterSurface surface(image, stamps);
    draw(static_cast<DrawingSurface&>(surface));
    surface.finish();
    return image;
}

// Then paint(painter) adds QPainter calls of the test's own, antialiased.
template <typename Draw, typename Paint>
QImage painterImage(int width, int height, qreal ratio, Draw&& draw, Paint&& paint)
{
    QImage image = blankImage(width, height, ratio);
    QPainter painter(&image);
    PainterSurface surface(painter, image.deviceIndependentSize());
    draw(static_cast<DrawingSurface&>(surface));
    paint(painter);
    return image;
}

template <typename Draw>
QImage painterImage(int width, int height, qreal ratio, Draw&& draw)
{
    return painterImage(width, height, ratio, draw, [](QPainter&) {});
}

// A pixel differs noticeably when a channel is off by more than a quarter.
inline bool differsNoticeably(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) > 64 || std::abs(qGreen(a) - qGreen(b)) > 64 ||
           std::abs(qBlue(a) - qBlue(b)) > 64;
}

inline long long noticeablyDifferingPixels(const QImage& a, const QImage& b)
{
    long long differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            differing += differsNoticeably(pa[x], pb[x]);
    }
    return differing;
}

}  // namespace corvalen::testing
