#pragma once

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QSize>

namespace corvalen {

// Reports the structure events of a window this program does not own (its
// resizes and its destruction), as selected by adoptForeignWindow(). The
// events reach the application's native event filters before the toolkit.
class ForeignWindowWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    ForeignWindowWatch(xcb_window_t window, QSize size, QObject* parent = nullptr);
    ~ForeignWindowWatch() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void windowResized(QSize size);
    void windowDestroyed();

private:
    xcb_window_t window_;
    QSize size_;
};

}  // namespace corvalen
