#pragma once

#include "presenter.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QWindow;

namespace corvalen {

class FrameRecording;
class X11WindowPresenter;

// The client area on X11: the sky's own X window (X11WindowPresenter), a
// child of the top-level window's, kept over this widget at its size and
// pixel ratio. The toolkit never paints the sky; frames go from the image
// straight to that window.
class X11SkyWidget final : public QWidget, public Presenter {
    Q_OBJECT
public:
    explicit X11SkyWidget(const FrameRecording& frame, QWidget* parent = nullptr);
    ~X11SkyWidget() override;

    QSize sizeHint() const override;
    // Null until the widget is first shown.
    X11WindowPresenter* presenter() const { return presenter_.get(); }

    QSize frameSize() const override { return size(); }
    qreal devicePixelRatio() const override { return devicePixelRatioF(); }
    void showFrame() override;
    bool isExposed() const override;
    void setExposureListener(std::function<void()> listener) override;
    const FrameCounts& counts() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the X window once the top-level has a native one to hold it.
    void attach();
    void followGeometry();
    void notifyExposure();

    const FrameRecording& frame_;
    std::unique_ptr<X11WindowPresenter> presenter_;
    QPointer<QWindow> topLevel_;  // whose exposure (minimised, hidden) we follow
    std::function<void()> exposureListener_;
    FrameCounts unattached_;  // ticks before the X window exists
};

}  // namespace corvalen
