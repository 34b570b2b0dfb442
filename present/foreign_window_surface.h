#pragma once

#include "presenter.h"

#include <QRect>
#include <QSize>

#include <memory>

class QWindow;

namespace corvalen {

class FrameRecording;
class SkyView;
class X11WindowPresenter;

// The sky alone, without menus, filling a window that another program owns
// (a screen saver's window, or the root window): a child window that never
// takes focus or input. On X11 it is the sky's own X window, filled from the
// program's image; otherwise, or with no parent, a SkyView.
class ForeignWindowSurface final : public Presenter {
public:
    // With no parent window the sky gets a window of its own (for tests).
    ForeignWindowSurface(const FrameRecording& frame, QWindow* parent, QSize size);
    ~ForeignWindowSurface() override;
    ForeignWindowSurface(const ForeignWindowSurface&) = delete;
    ForeignWindowSurface& operator=(const ForeignWindowSurface&) = delete;

    // The toolkit's view, or null when the sky has its own X window.
    SkyView* view() const { return view_; }
    X11WindowPresenter* x11Presenter() const { return x11_.get(); }
    // The parent window's size in pixels: the sky fills it.
    void fitTo(QSize size);
    // The part of the parent the sky covers, in the parent's pixels.
    void place(const QRect& pixels);
    // Below every other child of the parent, as the desktop's background is.
    void lower();

    QSize frameSize() const override;
    qreal devicePixelRatio() const override;
    void showFrame() override;
    bool isExposed() const override;
    void setExposureListener(std::function<void()> listener) override;
    const FrameCounts& counts() const override;

private:
    void makeView(const FrameRecording& frame, QWindow* parent);

    QWindow* parent_;
    std::unique_ptr<X11WindowPresenter> x11_;
    SkyView* view_ = nullptr;
    Presenter* presenter_ = nullptr;
};

}  // namespace corvalen
