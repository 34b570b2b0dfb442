#include "app_icon.h"
#include "app_identity.h"
#include "display_check.h"
#include "form1.h"
#include "frame_stats.h"
#include "random_source.h"
#include "sky_view.h"

#include <QApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    using namespace corvalen;

    if (argc > 1) {
        std::fprintf(stderr, "corvalen: takes no command-line arguments (got '%s')\n", argv[1]);
        return 2;
    }
    if (const auto reason = missingDisplayReason()) {
        std::fprintf(stderr, "corvalen: %s\n", reason->c_str());
        return 1;
    }

    QApplication::setApplicationName(kAppName);
    QApplication::setApplicationVersion(kAppVersion);
    QApplication::setDesktopFileName(kDesktopId);
    quietStartupMessages();
    QApplication app(argc, argv);
    restoreQtMessages();
    QApplication::setWindowIcon(appIcon());

    DefaultRandomSource random;
    Form1 window(random);
    window.show();

    std::unique_ptr<FrameStats> stats;
    if (const QString path = qEnvironmentVariable("CORVALEN_FRAME_STATS"); !path.isEmpty())
        stats = std::make_unique<FrameStats>(*window.view(), path);
    return QApplication::exec();
}
