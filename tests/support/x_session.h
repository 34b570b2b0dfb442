#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace corvalen::testing {

// A private Xvfb server for one test, on a display number it picks itself.
class XServer {
public:
    // `extraArguments` go to Xvfb as they are (e.g. "-extension MIT-SHM").
    explicit XServer(int width = 1024, int height = 768, const QStringList& extraArguments = {});
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool started() const { return !display_.isEmpty(); }
    QString display() const { return display_; }
    // The environment for programs on this display.
    QProcessEnvironment environment() const;

    // Runs a helper (xdotool, import) to its end; false if it failed or hung.
    bool run(const QString& program, const QStringList& args, QByteArray* output = nullptr,
             int timeoutMs = 30000) const;
    // The first visible window with exactly this title, or 0 after the timeout.
    qulonglong findWindow(const QString& title, int timeoutMs = 30000) const;
    QImage screenshot(qulonglong window) const;

private:
    QProcess xvfb_;
    QString display_;
};

}  // namespace corvalen::testing
