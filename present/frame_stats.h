#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace corvalen {

class FrameLoop;

// For measurements only: when CORVALEN_FRAME_STATS names a file, one line
// "ticks=T rendered=R presented=P ns=N" is written to it twice a second:
// the ticks so far, the frames whose changes were drawn onto the surfaces, the
// frames the screen came to show (drawn, or needing no change), and the
// steady clock's time in nanoseconds, so a script can work out the rates
// the program achieves; then " rendered_each=R1,R2,..." with each surface's
// rendered frames, in the order the surfaces came. Off otherwise.
class FrameStats final : public QObject {
    Q_OBJECT
public:
    FrameStats(const FrameLoop& loop, QString path, QObject* parent = nullptr);

private:
    void write() const;

    const FrameLoop& loop_;
    QString path_;
    QTimer timer_;
};

}  // namespace corvalen
