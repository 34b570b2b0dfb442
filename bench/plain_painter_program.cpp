// The yardstick for the running program: a bare Qt window that makes the
// same frames on the same ticks and draws each whole in paintEvent with
// plain antialiased QPainter calls, as a straightforward program would.
// The weather and time keys are the program's (Ctrl+R rain ... Ctrl+D day),
// and PLAIN_PAINTER_WEATHER names the first weather where no keys can be
// sent (a Wayland compositor), where PLAIN_PAINTER_FULL_SCREEN shows it
// full screen;
// like the program it stops ticking while its window is not exposed, and it
// writes the same frame statistics to the file CORVALEN_FRAME_STATS names.
#include "frame_recording.h"
#include "paint_frame.h"
#include "painter_surface.h"
#include "random_source.h"
#include "scene_names.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <string>

namespace corvalen {
namespace {

class PlainSky final : public QWidget {
public:
    PlainSky()
    {
        setWindowTitle("Plain painter");
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(209, 200);
        const std::string weather = qEnvironmentVariable("PLAIN_PAINTER_WEATHER").toStdString();
        if (const auto named = valueNamed(kWeatherNames, kWeatherKinds, weather))
            scene_.setWeather(*named);
        ticks_.setTimerType(Qt::PreciseTimer);
        ticks_.setInterval(kFrameIntervalMs);
        connect(&ticks_, &QTimer::timeout, this, &PlainSky::tick);
        ticks_.start();
        if (const QString path = qEnvironmentVariable("CORVALEN_FRAME_STATS"); !path.isEmpty()) {
            statsPath_ = path;
            connect(&statsTimer_, &QTimer::timeout, this, &PlainSky::writeStats);
            statsTimer_.start(500);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        PainterSurface surface(painter, size());
        frame_.replay(surface);
        if (newFrame_) {
            newFrame_ = false;
            ++presented_;
        }
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (!(event->modifiers() & Qt::ControlModifier))
            return QWidget::keyPressEvent(event);
        switch (event->key()) {
        case Qt::Key_R: scene_.setWeather(WeatherKind::Rain); break;
        case Qt::Key_S: scene_.setWeather(WeatherKind::Snow); break;
        case Qt::Key_L: scene_.setWeather(WeatherKind::Clear); break;
        case Qt::Key_A: scene_.setWeather(WeatherKind::Armageddon); break;
        case Qt::Key_C: scene_.setWeather(WeatherKind::Cloudy); break;
        case Qt::Key_D: scene_.setTimeOfDay(TimeOfDay::Day); break;
        case Qt::Key_N: scene_.setTimeOfDay(TimeOfDay::Night); break;
        case Qt::Key_E: scene_.setTimeOfDay(TimeOfDay::Evening); break;
        default: return QWidget::keyPressEvent(event);
        }
    }

    bool event(QEvent* event) override
    {
        // As the program does: no ticks while nobody can see the window.
        if (event->type() == QEvent::Show && !watching_ && windowHandle()) {
            windowHandle()->installEventFilter(this);
            watching_ = true;
        }
        return QWidget::event(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == windowHandle() && event->type() == QEvent::Expose) {
            if (windowHandle()->isExposed()) {
                if (!ticks_.isActive())
                    ticks_.start();
            } else {
                ticks_.stop();
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // The frame timer: the painter's interval requests, applied after the frame.
    class Interval final : public FrameTimer {
    public:
        void setInterval(int milliseconds) override { requested = milliseconds; }
        int requested = 0;
    };

    void tick()
    {
        frame_.beginFrame(static_cast<float>(width()), static_cast<float>(height()));
        Interval interval;
        PaintFrame(scene_, {frame_, interval, random_});
        if (interval.requested > 0 && ticks_.interval() != interval.requested)
            ticks_.setInterval(interval.requested);
        ++tickCount_;
        newFrame_ = true;
        update();
    }

    void writeStats() const
    {
        // Renamed over, as the program does: a reader never sees half a line.
        const QString temporary = statsPath_ + QLatin1String(".new");
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
        file.write("ticks=" + QByteArray::number(tickCount_) + " rendered=" +
                   QByteArray::number(presented_) + " presented=" + QByteArray::number(presented_) +
                   " ns=" + QByteArray::number(now) + "\n");
        file.close();
        std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(statsPath_).constData());
    }

    SceneState scene_{WeatherKind::Clear, TimeOfDay::Day};
    DefaultRandomSource random_;
    FrameRecording frame_;
    QTimer ticks_;
    QTimer statsTimer_;
    QString statsPath_;
    long long tickCount_ = 0;
    long long presented_ = 0;
    bool newFrame_ = false;
    bool watching_ = false;
};

}  // namespace
}  // namespace corvalen

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc > 1) {
        std::fprintf(stderr, "plain-painter: takes no arguments (got '%s')\n", argv[1]);
        return 2;
    }
    corvalen::PlainSky sky;
    // Full screen where the window cannot be resized from outside (Wayland).
    if (qEnvironmentVariableIsSet("PLAIN_PAINTER_FULL_SCREEN"))
        sky.showFullScreen();
    else
        sky.show();
    return QApplication::exec();
}
