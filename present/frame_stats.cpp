#include "frame_stats.h"

#include "frame_loop.h"
#include "presenter.h"

#include <QSaveFile>

#include <chrono>

namespace corvalen {

FrameStats::FrameStats(const FrameLoop& loop, QString path, QObject* parent)
    : QObject(parent), loop_(loop), path_(std::move(path))
{
    connect(&timer_, &QTimer::timeout, this, &FrameStats::write);
    timer_.start(500);
}

void FrameStats::write() const
{
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The count with the time it was taken, so rates need no timing of their own.
    const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    const FrameCounts counts = loop_.counts();
    file.write("ticks=" + QByteArray::number(counts.ticks) +
               " rendered=" + QByteArray::number(counts.rendered) + " presented=" +
               QByteArray::number(counts.presented) + " ns=" + QByteArray::number(now) + "\n");
    file.commit();
}

}  // namespace corvalen
