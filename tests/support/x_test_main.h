#pragma once

#include "x_session.h"

#include <QApplication>
#include <QTest>

#include <cstdio>

namespace corvalen::testing {

// Whether this run's server is to leave out MIT-SHM, as a remote display
// does (the environment says so: CORVALEN_TEST_NO_MIT_SHM).
inline bool serverWithoutSharedMemory()
{
    return qEnvironmentVariableIsSet("CORVALEN_TEST_NO_MIT_SHM");
}

// The main() of a test that runs on an X server of its own: starts Xvfb
// (without MIT-SHM when asked) before the application connects to it, then
// runs a Test made with the server's display name.
template <typename Test>
int runOnOwnXServer(int argc, char** argv, int width, int height)
{
    const QStringList noSharedMemory =
        serverWithoutSharedMemory() ? QStringList{"-extension", "MIT-SHM"} : QStringList{};
    XServer x(width, height, noSharedMemory);
    if (!x.started()) {
        std::fprintf(stderr, "%s: Xvfb did not start\n", argc > 0 ? argv[0] : "test");
        return 1;
    }
    qputenv("DISPLAY", x.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("QT_SCALE_FACTOR");
    QApplication app(argc, argv);
    Test test(x.display());
    return QTest::qExec(&test, argc, argv);
}

}  // namespace corvalen::testing
