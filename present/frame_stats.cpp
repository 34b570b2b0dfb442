#include "frame_stats.h"

#include "frame_loop.h"
#include "presenter.h"

#include <QFile>

#include <chrono>
#include <cstdio>

namespace corvalen {

FrameStats::FrameStats(const FrameLoop& loop, QString path, QObject* parent)
    : QObject(parent), loop_(loop), path_(std::move(path))
{
    connect(&timer_, &QTimer::timeout, this, &FrameStats::write);
    timer_.start(500);
}

void FrameStats::write() const
{
    // Written beside and renamed over, so a reader never sees half a line;
    // not synced to disk (as QSaveFile would), which would wake the program
    // several times per write and spoil the wakeup counts it serves.
    const QString temporary = path_ + QLatin1String(".new");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // The count with the time it was taken, so rates need no timing of their own.
    const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    const FrameCounts counts = loop_.counts();
    QByteArray each;
    for (const FrameCounts& surface : loop_.countsEach())
        each += (each.isEmpty() ? "" : ",") + QByteArray::number(surface.rendered);
    file.write("ticks=" + QByteArray::number(counts.ticks) +
               " rendered=" + QByteArray::number(counts.rendered) + " presented=" +
               QByteArray::number(counts.presented) + " ns=" + QByteArray::number(now) +
               " rendered_each=" + each + "\n");
    file.close();
    std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path_).constData());
}

}  // namespace corvalen
