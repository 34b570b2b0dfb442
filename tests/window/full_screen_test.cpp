// Full screen in the main window, on Qt's offscreen platform: F11 and
// Escape, the hidden menu bar, the shortcuts meanwhile, the size after.
#include "form1.h"
#include "full_screen_keys.h"
#include "random_source.h"
#include "scene_state.h"
#include "sky_view.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

using namespace corvalen;

namespace {

// Counts the presses of one key that reach a widget as key events.
class KeyWatch final : public QObject {
public:
    explicit KeyWatch(int key) : key_(key) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == key_)
            ++seen;
        return QObject::eventFilter(watched, event);
    }
    int seen = 0;

private:
    int key_;
};

}  // namespace

class FullScreenTest : public QObject {
    Q_OBJECT

private slots:
    void f11TogglesAndEscapeLeaves_data();
    void f11TogglesAndEscapeLeaves();
    void escapeOutsideFullScreenDoesNothing();
    void shortcutsWorkWhileFullScreen();
    void startingFullScreenLeavesToTheDesignedSize();
    void droppedEarlyRequestIsMadeOnceMoreWhenShown();

private:
    static bool activate(Form1& window)
    {
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    DefaultRandomSource random_{5};
};

// clang-format off
void FullScreenTest::f11TogglesAndEscapeLeaves_data()
{
    QTest::addColumn<int>("leaveKey");
    QTest::addColumn<bool>("byHand");  // no window manager to do it
    QTest::newRow("F11 again") << int(Qt::Key_F11) << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("F11 again, by hand") << int(Qt::Key_F11) << true;
    QTest::newRow("Escape, by hand") << int(Qt::Key_Escape) << true;
}
// clang-format on

void FullScreenTest::f11TogglesAndEscapeLeaves()
{
    QFETCH(int, leaveKey);
    QFETCH(bool, byHand);
    Form1 window(random_);
    window.fullScreen().setManagerCheck([byHand] { return !byHand; });
    window.show();
    QVERIFY(activate(window));
    QCOMPARE(window.view()->size(), QSize(209, 200));
    const QSize normal = window.size();

    QTest::keyClick(&window, Qt::Key_F11);
    QTRY_VERIFY(window.isFullScreen());
    const QSize screen = window.screen()->geometry().size();
    QTRY_COMPARE(window.size(), screen);
    QTRY_COMPARE(window.geometry().topLeft(), window.screen()->geometry().topLeft());
    QVERIFY(window.menuWidget()->isHidden());
    // Nothing but the sky: it fills the whole screen.
    QTRY_COMPARE(window.view()->geometry(), QRect(QPoint(0, 0), screen));
    window.Timer1_Timer();
    QCOMPARE(window.lastFrame().scaleWidth(), float(screen.width()));
    QCOMPARE(window.lastFrame().scaleHeight(), float(screen.height()));

    QTest::keyClick(&window, Qt::Key(leaveKey));
    QTRY_VERIFY(!window.isFullScreen());
    QVERIFY(window.menuWidget()->isVisible());
    QTRY_COMPARE(window.size(), normal);
    QTRY_COMPARE(window.view()->size(), QSize(209, 200));
}

void FullScreenTest::escapeOutsideFullScreenDoesNothing()
{
    Form1 window(random_);
    window.show();
    QVERIFY(activate(window));
    const QSize normal = window.size();
    // No shortcut takes Escape: the key reaches the window (and its menus).
    KeyWatch escapes(Qt::Key_Escape);
    window.installEventFilter(&escapes);
    QTest::keyClick(&window, Qt::Key_Escape);
    QCOMPARE(escapes.seen, 1);
    QTest::qWait(50);
    QVERIFY(!window.isFullScreen());
    QCOMPARE(window.size(), normal);
    QVERIFY(window.menuWidget()->isVisible());
}

void FullScreenTest::shortcutsWorkWhileFullScreen()
{
    Form1 window(random_);
    window.show();
    QVERIFY(activate(window));
    QTest::keyClick(&window, Qt::Key_F11);
    QTRY_VERIFY(window.isFullScreen());
    QVERIFY(window.menuWidget()->isHidden());
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(window.scene().weather, WeatherKind::Snow);
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(window.scene().timeOfDay, TimeOfDay::Evening);
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(window.scene().weather, WeatherKind::Cloudy);
    QVERIFY(window.isFullScreen());
}

void FullScreenTest::startingFullScreenLeavesToTheDesignedSize()
{
    // As the program does for --fullscreen.
    Form1 window(random_);
    window.fullScreen().enter();
    QVERIFY(activate(window));
    QVERIFY(window.menuWidget()->isHidden());
    QTRY_COMPARE(window.view()->size(), window.screen()->geometry().size());
    QTest::keyClick(&window, Qt::Key_Escape);
    QTRY_VERIFY(!window.isFullScreen());
    QVERIFY(window.menuWidget()->isVisible());
    QTRY_COMPARE(window.view()->size(), QSize(209, 200));
}

void FullScreenTest::droppedEarlyRequestIsMadeOnceMoreWhenShown()
{
    // As cage 0.1.4 does: it drops a request made before the window is
    // mapped and shows the window without full screen.
    Form1 window(random_);
    window.fullScreen().enter();
    // The platform's own report of the request first, the compositor's after.
    QWindowSystemInterface::flushWindowSystemEvents();
    QWindowSystemInterface::handleWindowStateChanged<QWindowSystemInterface::SynchronousDelivery>(
        window.windowHandle(), Qt::WindowNoState);
    QVERIFY(!window.isFullScreen());
    QVERIFY(activate(window));
    // Once shown, the window asks again: the sky alone.
    QTRY_VERIFY(window.isFullScreen());
    QVERIFY(window.menuWidget()->isHidden());
    QTRY_COMPARE(window.view()->size(), window.screen()->geometry().size());

    // The compositor's later word stands: the window asks only once.
    QWindowSystemInterface::flushWindowSystemEvents();
    QWindowSystemInterface::handleWindowStateChanged<QWindowSystemInterface::SynchronousDelivery>(
        window.windowHandle(), Qt::WindowMaximized);
    QTest::qWait(50);
    QVERIFY(!window.isFullScreen());
    QVERIFY(window.menuWidget()->isVisible());
}

QTEST_MAIN(FullScreenTest)
#include "full_screen_test.moc"
