#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace corvalen {

class SkyView;

// For measurements only: when CORVALEN_FRAME_STATS names a file, the number
// of frames shown so far and the steady clock's time in nanoseconds are
// written to it twice a second, so a script can work out the frame rate the
// program achieves. Off otherwise.
class FrameStats final : public QObject {
    Q_OBJECT
public:
    FrameStats(const SkyView& view, QString path, QObject* parent = nullptr);

private:
    void write() const;

    const SkyView& view_;
    QString path_;
    QTimer timer_;
};

}  // namespace corvalen
