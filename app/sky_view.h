#pragma once

#include "frame_renderer.h"

#include <QImage>
#include <QWidget>

namespace corvalen {

class FrameRecording;

// The window's client area. The tick paints a frame into the recording and
// calls showFrame(); painting renders that recording once into an image and
// copies the exposed part out, so an expose or a resize between ticks shows
// the last frame again without drawing new random numbers.
class SkyView final : public QWidget {
    Q_OBJECT
public:
    explicit SkyView(const FrameRecording& frame, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    void showFrame();
    // How many new frames have reached the screen.
    long long framesShown() const { return framesShown_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const FrameRecording& frame_;
    FrameRenderer renderer_;
    QImage image_;
    bool imageCurrent_ = false;
    long long framesShown_ = 0;
};

}  // namespace corvalen
