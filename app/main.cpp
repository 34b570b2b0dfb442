#include "app_icon.h"
#include "app_identity.h"
#include "display_check.h"
#include "form1.h"
#include "random_source.h"

#include <QApplication>

#include <cstdio>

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
    return QApplication::exec();
}
