// A monitor's sky on sway (run-in-sway.sh, three outputs of different
// sizes): the window goes full screen on the output whose area it is given,
// and moves with its area when the list of monitors changes, though it is
// full screen already.
#include "screen_surfaces.h"
#include "sway_tree.h"

#include <QApplication>
#include <QScreen>
#include <QtTest>

using namespace corvalen;
using corvalen::testing::SwayView;

namespace {

QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

// "OUTPUT WxH" for each full-screen view of this process.
QStringList fullScreenViews()
{
    QStringList views;
    for (const SwayView& view : corvalen::testing::swayViews(QCoreApplication::applicationPid()))
        if (view.fullScreen)
            views << QStringLiteral("%1 %2x%3")
                         .arg(view.output)
                         .arg(view.rect.width())
                         .arg(view.rect.height());
    return views;
}

}  // namespace

class ScreenSurfacePlacementTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        QCOMPARE(QGuiApplication::screens().size(), 3);
    }

    // Each step gives the one sky the area of another output.
    void followsItsArea()
    {
        const QStringList steps = {"HEADLESS-2", "HEADLESS-3", "HEADLESS-1", "HEADLESS-2"};
        std::unique_ptr<ScreenSurface> surface;
        for (const QString& output : steps) {
            QScreen* screen = screenNamed(output);
            QVERIFY2(screen, qPrintable("no screen named " + output));
            if (!surface)
                surface = std::make_unique<ScreenSurface>(screen->geometry());
            else
                surface->place(screen->geometry());
            const QString expected = QStringLiteral("%1 %2x%3")
                                         .arg(output)
                                         .arg(screen->size().width())
                                         .arg(screen->size().height());
            QTRY_COMPARE_WITH_TIMEOUT(fullScreenViews(), QStringList{expected}, 30000);
        }
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ScreenSurfacePlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "screen_surface_placement_test.moc"
