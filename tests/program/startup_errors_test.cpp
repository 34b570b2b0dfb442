// The real program where no window can open: one line on stderr that names
// the cause, and exit status 1.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Qt's own platform plugins, but none for Wayland: a copy of the program
// whose qt.conf points at a plugin folder that holds only the others.
class ProgramWithoutWayland {
public:
    // Builds a throwaway install in a temporary folder: a copy of the program, a plugins/platforms
    // folder holding links to every Qt platform plugin except the Wayland ones, and a qt.conf
    // beside the program that points its plugin path there. ready_ chains every step with &&, so
    // one failure, or an empty Qt platforms folder, leaves it false.
    ProgramWithoutWayland()
    {
        const QDir qtPlatforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
        const QDir root(folder_.path());
        ready_ = folder_.isValid() && root.mkpath("plugins/platforms") &&
                 QFile::copy(CORVALEN_PATH, program()) && !qtPlatforms.isEmpty();
        for (const QFileInfo& plugin : qtPlatforms.entryInfoList(QDir::Files)) {
            // Any plugin whose file name contains "wayland" is skipped. A failed link makes ready_
            // false, but the loop still walks the remaining plugins.
            if (!plugin.fileName().contains("wayland"))
                ready_ =
                    ready_ && QFile::link(plugin.absoluteFilePath(),
                                          root.filePath("plugins/platforms/" + plugin.fileName()));
        }
        QFile conf(root.filePath("qt.conf"));
        // write returns the number of bytes written, or -1 on failure, so only a non-empty write
        // counts. The Plugins value is an absolute path into the temporary folder.
        ready_ = ready_ && conf.open(QIODevice::WriteOnly) &&
                 conf.write("[Paths]\nPlugins = " + root.filePath("plugins").toUtf8() + "\n") > 0;
    }
    bool ready() const { return ready_; }
    // This path is only usable while the object lives, because QTemporaryDir deletes its folder
    // when it is destroyed.
    QString program() const { return folder_.filePath("corvalen"); }

private:
    QTemporaryDir folder_;
    bool ready_ = false;
};

// A display number no X server listens on.
QString silentDisplay()
{
    // Counts up from 2600 and returns the first number that has neither an X11 socket nor a lock
    // file; with neither present for 2600, it returns ":2600". The loop has no upper bound.
    for (int number = 2600;; ++number) {
        if (!QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFileInfo::exists(QString("/tmp/.X%1-lock").arg(number)))
            return QString(":%1").arg(number);
    }
}

}  // namespace

class StartupErrorsTest : public QObject {
    Q_OBJECT

private slots:
    void namesTheCause_data();
    void namesTheCause();
};

// clang-format off
void StartupErrorsTest::namesTheCause_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("withoutWayland");
    QTest::addColumn<QString>("line");

    // Computed once so that every row's environment and expected line name the same display.
    const QString display = silentDisplay();
    QTest::newRow("no display at all") << QStringList() << false
                                       << "no display to open: neither DISPLAY nor WAYLAND_DISPLAY is set\n";
    QTest::newRow("no X server at the display")
        << QStringList{"DISPLAY=" + display} << false
        << "cannot open a window: no X server answers at display '" + display + "'\n";
    QTest::newRow("X11 chosen without a display")
        << QStringList{"QT_QPA_PLATFORM=xcb"} << false
        << "cannot open a window: no X11 display: DISPLAY is not set\n";
    QTest::newRow("a Wayland display outside a Wayland session")
        << QStringList{"WAYLAND_DISPLAY=wayland-0"} << false
        << "cannot open a window: no X11 display: DISPLAY is not set (for Wayland, set "
           "QT_QPA_PLATFORM=wayland)\n";
    QTest::newRow("unknown platform")
        << QStringList{"QT_QPA_PLATFORM=bogus", "DISPLAY=" + display} << false
        << "cannot open a window: unknown platform 'bogus' in QT_QPA_PLATFORM (Qt here has ";
    QTest::newRow("unknown platform with options, then X11")
        << QStringList{"QT_QPA_PLATFORM=bogus:size=3;xcb", "DISPLAY=" + display} << false
        << "cannot open a window: unknown platform 'bogus' in QT_QPA_PLATFORM (Qt here has ";
    QTest::newRow("X11, then an unknown platform")
        << QStringList{"QT_QPA_PLATFORM=xcb;bogus", "DISPLAY=" + display} << false
        << "cannot open a window: no X server answers at display '" + display +
               "'; unknown platform 'bogus'";
    // Rows marked true run the copy that lacks the Wayland plugin, so the plugin is missing
    // whatever the machine has installed.
    QTest::newRow("Wayland plugin missing")
        << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-0"} << true
        << "cannot open a window: the Wayland platform plugin is not installed (Debian package "
           "qt6-wayland)\n";
    QTest::newRow("Wayland session, plugin missing, no X server")
        << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=" + display}
        << true
        << "cannot open a window: the Wayland platform plugin is not installed (Debian package "
           "qt6-wayland); no X server answers at display '" + display + "'\n";
    QTest::newRow("Wayland session, no compositor, no X server")
        << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=" + display} << false
        << "cannot open a window: no Wayland compositor answers at 'wayland-0'; no X server "
           "answers at display '" + display + "'\n";
    QTest::newRow("no Wayland compositor")
        << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=corvalen-nobody-here"} << false
        << "cannot open a window: no Wayland compositor answers at 'corvalen-nobody-here'\n";
}
// clang-format on

void StartupErrorsTest::namesTheCause()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, withoutWayland);
    QFETCH(QString, line);

    // XDG_RUNTIME_DIR is pointed at this empty folder, so a name such as wayland-0 never resolves
    // to a live compositor.
    QTemporaryDir runtime;  // no compositor socket can be found in it
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These inherited variables are removed so that only the row's own settings reach the program.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                             "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "QT_PLUGIN_PATH",
                             "QT_QPA_PLATFORM_PLUGIN_PATH"})
        env.remove(name);
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    // section splits at the first '=' and keeps the rest whole, so
    // "QT_QPA_PLATFORM=bogus:size=3;xcb" sets QT_QPA_PLATFORM to "bogus:size=3;xcb".
    for (const QString& entry : environment)
        env.insert(entry.section('=', 0, 0), entry.section('=', 1));

    // The copy is built for every row, but its readiness is only required where the row uses it.
    ProgramWithoutWayland copy;
    if (withoutWayland)
        QVERIFY(copy.ready());
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(withoutWayland ? copy.program() : QString(CORVALEN_PATH), {});
    QVERIFY(program.waitForFinished(30000));  // a wait, not a measure
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);  // no abort
    QCOMPARE(program.exitCode(), 1);
    // Combined with the single-newline check below, an expected line that ends in \n must match
    // stderr exactly.
    QVERIFY2(err.startsWith("corvalen: " + line), qPrintable(err));  // whole when it ends in \n
    QVERIFY2(err.count('\n') == 1 && err.endsWith('\n'), qPrintable(err));  // one line
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
}

// Uses a main without a GUI, so the test process itself needs no display.
QTEST_GUILESS_MAIN(StartupErrorsTest)
#include "startup_errors_test.moc"
