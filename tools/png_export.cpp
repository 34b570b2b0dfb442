/*
 * Renders a recorded frame into a black image and saves it as a PNG, to a file or to standard
 * output, returning an error message or an empty string.
 */
#include "png_export.h"

#include "frame_recording.h"
#include "frame_renderer.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <cmath>
#include <cstdio>

namespace corvalen {

std::string savePng(const FrameRecording& frame, const std::string& path, int scale)
{
    // Partial units round up before scaling: a width of 209.5 at scale 2 gives 210 × 2 = 420
    // pixels; the sizes stay double so the limits below are checked before any cast to int.
    const double width = std::ceil(frame.scaleWidth()) * scale;
    const double height = std::ceil(frame.scaleHeight()) * scale;
    if (width < 1 || height < 1)
        return "cannot save a picture with no pixels: the size needs a width and a height of at "
               "least 1";
    if (width > kMaxPictureSide || height > kMaxPictureSide)
        return "a picture may be at most " + std::to_string(kMaxPictureSide) + " pixels a side";

    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull())
        return "not enough memory for the picture";
    image.fill(Qt::black);
    // The renderer draws in units, and this ratio makes each unit cover scale pixels.
    image.setDevicePixelRatio(scale);
    FrameRenderer().render(frame, image);
    image.setDevicePixelRatio(1);  // the file holds plain pixels

    if (path == "-") {
        QFile out;
        QImageWriter writer(&out, "png");
        if (std::fflush(stdout) != 0 || !out.open(stdout, QIODevice::WriteOnly) ||
            !writer.write(image) || !out.flush())
            return "cannot write the picture to standard output";
        return {};
    }
    QImageWriter writer(QString::fromStdString(path), "png");
    if (!writer.write(image))
        return "cannot write '" + path + "': " + writer.errorString().toStdString();
    return {};
}

}  // namespace corvalen
