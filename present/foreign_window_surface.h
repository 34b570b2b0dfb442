#pragma once

#include "presenter.h"

#include <QSize>

class QWindow;

namespace corvalen {

class FrameRecording;
class SkyView;

// The sky alone, without menus, filling a window that another program owns
// (a screen saver's window, or the root window): a client area of its own on
// a child window that never takes focus or input.
class ForeignWindowSurface final : public Presenter {
public:
    // With no parent window the sky gets a window of its own (for tests).
    ForeignWindowSurface(const FrameRecording& frame, QWindow* parent, QSize size);
    ~ForeignWindowSurface() override;
    ForeignWindowSurface(const ForeignWindowSurface&) = delete;
    ForeignWindowSurface& operator=(const ForeignWindowSurface&) = delete;

    SkyView* view() const { return view_; }
    // The parent window's size in pixels: the sky fills it.
    void fitTo(QSize size);
    // Below every other child of the parent, as the desktop's background is.
    void lower();

    QSize frameSize() const override;
    qreal devicePixelRatio() const override;
    void showFrame() override;
    bool isExposed() const override;
    void setExposureListener(std::function<void()> listener) override;
    const FrameCounts& counts() const override;

private:
    SkyView* view_;
};

}  // namespace corvalen
