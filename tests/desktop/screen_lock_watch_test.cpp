// The ticks pause while the screen saver is active or the session is
// locked, and resume after, on a private D-Bus daemon started by the test,
// with stand-ins for the screen saver and logind on their own connection.
#include "screen_lock_watch.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace corvalen {

// The desktop's screen saver as the watch asks it.
class SaverStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    bool active = false;
public slots:
    // Q_SCRIPTABLE marks this slot for export, because initTestCase registers the object with
    // ExportScriptableSlots, which leaves unmarked slots off the bus.
    Q_SCRIPTABLE bool GetActive() const { return active; }
};

// logind's manager: every process is in session c1.
class LoginStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    // Both lookups return the one path at which session_ is registered, so whichever one the watch
    // uses, it reaches the same LockedHint.
    Q_SCRIPTABLE QDBusObjectPath GetSessionByPID(uint) const { return sessionPath(); }
    Q_SCRIPTABLE QDBusObjectPath GetSession(const QString&) const { return sessionPath(); }

public:
    // Shared by the object registration and by the PropertiesChanged signal in setSessionLocked,
    // so the signal comes from the path the watch queried.
    static QDBusObjectPath sessionPath()
    {
        return QDBusObjectPath("/org/freedesktop/login1/session/c1");
    }
};

// The session, whose LockedHint the screen locker sets.
class SessionStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool LockedHint READ lockedHint)
public:
    bool locked = false;
    // Read over the bus as the LockedHint property, which ExportAllProperties in initTestCase
    // exposes.
    bool lockedHint() const { return locked; }
};

// One dbus-daemon and its connections live for the whole run, while init and cleanup build a fresh
// window and timer for each test, and each test builds its own watch on them.
class ScreenLockWatchTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void pausesWhileLockedAndResumesAfter_data();
    void pausesWhileLockedAndResumesAfter();
    void aSaverAlreadyOnPausesFromTheStart();
    void aTickStartedWhileLockedIsHeldBack();
    void anUnlockWhileHiddenLeavesTheTicksPaused();
    void withoutABusNothingChanges();

private:
    void setSaver(bool active);
    void setSessionLocked(bool locked);

    QProcess daemon_;
    QString address_;
    SaverStandIn saver_;
    LoginStandIn login_;
    SessionStandIn session_;
    // Held by pointer so that init can replace them for each test and cleanup can drop them.
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<QTimer> ticks_;
    int ticked_ = 0;
};

namespace {
QDBusConnection standIns() { return QDBusConnection(QStringLiteral("stand-ins")); }
QDBusConnection watcherBus() { return QDBusConnection(QStringLiteral("watcher")); }
}  // namespace

void ScreenLockWatchTest::initTestCase()
{
    // --nofork keeps the daemon a child process, so cleanupTestCase can kill it. --print-address=1
    // writes its address as one line on standard output.
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    QVERIFY2(daemon_.waitForStarted(), "dbus-daemon did not start (install dbus-daemon)");
    // Polls until the address line arrives, with QTRY's default timeout.
    QTRY_VERIFY(daemon_.canReadLine());
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    QVERIFY(!address_.isEmpty());

    QDBusConnection bus = QDBusConnection::connectToBus(address_, "stand-ins");
    QVERIFY(bus.isConnected());
    // Owning the well-known names makes the daemon route the watch's calls for these services to
    // this connection.
    QVERIFY(bus.registerService("org.freedesktop.ScreenSaver"));
    QVERIFY(bus.registerService("org.freedesktop.login1"));
    QVERIFY(bus.registerObject("/org/freedesktop/ScreenSaver", &saver_,
                               QDBusConnection::ExportScriptableSlots));
    QVERIFY(bus.registerObject("/org/freedesktop/login1", &login_,
                               QDBusConnection::ExportScriptableSlots));
    QVERIFY(bus.registerObject(LoginStandIn::sessionPath().path(), &session_,
                               QDBusConnection::ExportAllProperties));
    // Opened once here and used by every test through watcherBus().
    QVERIFY(QDBusConnection::connectToBus(address_, "watcher").isConnected());
}

void ScreenLockWatchTest::cleanupTestCase()
{
    // Both connections are closed before the daemon is killed.
    QDBusConnection::disconnectFromBus("watcher");
    QDBusConnection::disconnectFromBus("stand-ins");
    daemon_.kill();
    daemon_.waitForFinished();
}

void ScreenLockWatchTest::init()
{
    saver_.active = false;
    session_.locked = false;
    window_ = std::make_unique<QWidget>();
    window_->resize(50, 50);
    window_->show();
    // Waits until the window is exposed, because anUnlockWhileHiddenLeavesTheTicksPaused depends
    // on the change from shown to hidden.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    ticks_ = std::make_unique<QTimer>();
    // With a 10 ms interval, a 100 ms wait spans about ten timeouts, so any tick that gets through
    // the pause is counted.
    ticks_->setInterval(10);
    ticked_ = 0;
    connect(ticks_.get(), &QTimer::timeout, this, [this] { ++ticked_; });
    ticks_->start();
}

void ScreenLockWatchTest::cleanup()
{
    ticks_.reset();
    window_.reset();
}

void ScreenLockWatchTest::setSaver(bool active)
{
    // The value is set before the signal goes out, so a query made after the signal sees the new
    // state.
    saver_.active = active;
    QDBusMessage signal = QDBusMessage::createSignal(
        "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged");
    signal << active;
    QVERIFY(standIns().send(signal));
}

void ScreenLockWatchTest::setSessionLocked(bool locked)
{
    session_.locked = locked;
    QDBusMessage signal = QDBusMessage::createSignal(
        LoginStandIn::sessionPath().path(), "org.freedesktop.DBus.Properties", "PropertiesChanged");
    // Arguments in PropertiesChanged order: the interface name, a map of the changed properties,
    // and a list of invalidated property names (empty here).
    signal << QStringLiteral("org.freedesktop.login1.Session")
           << QVariantMap{{QStringLiteral("LockedHint"), locked}} << QStringList();
    QVERIFY(standIns().send(signal));
}

// clang-format off
void ScreenLockWatchTest::pausesWhileLockedAndResumesAfter_data()
{
    QTest::addColumn<bool>("bySaver");
    QTest::newRow("screen saver active") << true;
    QTest::newRow("logind session locked") << false;
}
// clang-format on

void ScreenLockWatchTest::pausesWhileLockedAndResumesAfter()
{
    QFETCH(bool, bySaver);
    ScreenLockWatch watch(*ticks_, *window_, watcherBus(), watcherBus());
    QTest::qWait(100);  // the watch's start-up questions are answered
    QVERIFY(ticks_->isActive());

    bySaver ? setSaver(true) : setSessionLocked(true);
    QTRY_VERIFY(!ticks_->isActive());
    QVERIFY(watch.locked());
    const int before = ticked_;
    QTest::qWait(100);
    QCOMPARE(ticked_, before);

    bySaver ? setSaver(false) : setSessionLocked(false);
    QTRY_VERIFY(ticks_->isActive());
    QTRY_VERIFY(ticked_ > before);
}

void ScreenLockWatchTest::aSaverAlreadyOnPausesFromTheStart()
{
    // Set without any signal, so only the watch's start-up query can find the saver already on.
    saver_.active = true;
    ScreenLockWatch watch(*ticks_, *window_, watcherBus(), watcherBus());
    QTRY_VERIFY(!ticks_->isActive());
    setSaver(false);
    QTRY_VERIFY(ticks_->isActive());
}

void ScreenLockWatchTest::aTickStartedWhileLockedIsHeldBack()
{
    ScreenLockWatch watch(*ticks_, *window_, watcherBus(), watcherBus());
    setSessionLocked(true);
    QTRY_VERIFY(!ticks_->isActive());
    const int before = ticked_;
    ticks_->start();  // as an expose of the window would
    // Ten intervals pass, so a restarted timer would have raised ticked_ if the watch had not
    // stopped it.
    QTest::qWait(100);
    QCOMPARE(ticked_, before);
    QVERIFY(!ticks_->isActive());
}

void ScreenLockWatchTest::anUnlockWhileHiddenLeavesTheTicksPaused()
{
    ScreenLockWatch watch(*ticks_, *window_, watcherBus(), watcherBus());
    setSaver(true);
    QTRY_VERIFY(!ticks_->isActive());
    window_->hide();
    // windowHandle may be null once the widget is hidden, so either result counts as not exposed.
    QTRY_VERIFY(!window_->windowHandle() || !window_->windowHandle()->isExposed());
    setSaver(false);
    // Waits until the watch has seen the unlock. The 50 ms that follow give it time to restart the
    // timer, which it must not do.
    QTRY_VERIFY(!watch.locked());
    QTest::qWait(50);
    QVERIFY(!ticks_->isActive());
}

void ScreenLockWatchTest::withoutABusNothingChanges()
{
    // No daemon listens at that path, so the connection fails. The named entry is removed at the
    // end of the test.
    const QDBusConnection none = QDBusConnection::connectToBus("unix:path=/nonexistent", "none");
    QVERIFY(!none.isConnected());
    ScreenLockWatch watch(*ticks_, *window_, none, none);
    setSaver(true);  // on a bus the watch is not on
    QTest::qWait(100);
    QVERIFY(ticks_->isActive());
    QVERIFY(ticked_ > 0);
    QDBusConnection::disconnectFromBus("none");
}

}  // namespace corvalen

QTEST_MAIN(corvalen::ScreenLockWatchTest)
#include "screen_lock_watch_test.moc"
