#include "x_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

namespace corvalen::testing {

XServer::XServer(int width, int height, const QStringList& extraArguments)
{
    // -displayfd 1: the server picks a free display and writes its number
    // to standard output once it accepts connections. -noreset: by default
    // the server starts afresh whenever its last client leaves, and refuses
    // connections while it does, so a program started just after a helper
    // such as xdotool has ended could find no server.
    xvfb_.start("Xvfb",
                QStringList{"-displayfd", "1", "-noreset", "-screen", "0",
                            QString("%1x%2x24").arg(width).arg(height), "-nolisten", "tcp"} +
                    extraArguments);
    if (!xvfb_.waitForStarted(10000))
        return;
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    while (!number.contains('\n') && clock.elapsed() < 15000 &&
           xvfb_.state() == QProcess::Running) {
        xvfb_.waitForReadyRead(500);
        number += xvfb_.readAllStandardOutput();
    }
    if (number.contains('\n'))
        display_ = ":" + QString::fromLatin1(number.trimmed());
}

XServer::~XServer()
{
    xvfb_.terminate();
    if (!xvfb_.waitForFinished(5000))
        xvfb_.kill();
    xvfb_.waitForFinished(5000);
}

QProcessEnvironment XServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    const QString runtime = QDir::tempPath() + "/corvalen-e2e-runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", runtime);
    return env;
}

bool XServer::run(const QString& program, const QStringList& args, QByteArray* output,
                  int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, args);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

qulonglong XServer::findWindow(const QString& title, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QByteArray found;
        if (run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}, &found)) {
            const QList<QByteArray> ids = found.trimmed().split('\n');
            if (!ids.first().isEmpty())
                return ids.first().toULongLong();
        }
        QThread::msleep(50);
    }
    return 0;
}

QImage XServer::screenshot(qulonglong window) const
{
    QByteArray png;
    if (!run("import", {"-window", QString::number(window), "png:-"}, &png))
        return {};
    return QImage::fromData(png, "PNG");
}

}  // namespace corvalen::testing
