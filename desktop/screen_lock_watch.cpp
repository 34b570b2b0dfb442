/*
 * Stops the frame timer while the screen is locked and restarts it once unlocked, if the window is
 * showing. Two sources feed it. On the session bus, the ScreenSaver's ActiveChanged signal plus an
 * initial GetActive call. On the system bus, the login session's LockedHint, found by asking
 * login1 for this session and then following its PropertiesChanged. Each answer updates one of two
 * flags and calls apply(). An event filter on the timer also stops ticks when something else
 * starts the timer during a lock.
 */
#include "screen_lock_watch.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace corvalen {

namespace {
const QString kSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
}  // namespace

ScreenLockWatch::ScreenLockWatch(QTimer& ticks, QWidget& window, QDBusConnection session,
                                 QDBusConnection system, QObject* parent)
    : QObject(parent), ticks_(ticks), window_(window), session_(session), system_(system)
{
    // Filtering the timer itself catches ticks from a start made elsewhere.
    ticks_.installEventFilter(this);
    // A bus that is not connected is simply not watched; the other source still works.
    if (session_.isConnected())
        watchSaver();
    if (system_.isConnected())
        watchSession();
}

void ScreenLockWatch::watchSaver()
{
    // Any path: desktops publish the interface at more than one.
    session_.connect(kSaverService, QString(), kSaverService, QStringLiteral("ActiveChanged"), this,
                     SLOT(saverActiveChanged(bool)));
    // The saver may already be on.
    auto* call = new QDBusPendingCallWatcher(
        session_.asyncCall(QDBusMessage::createMethodCall(kSaverService, kSaverPath, kSaverService,
                                                          QStringLiteral("GetActive"))),
        this);
    // The reply arrives later on the event loop. A failed call leaves saverActive_ as it was, and
    // deleteLater frees the watcher after this slot returns.
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<bool> reply = *w;
        if (reply.isValid())
            saverActiveChanged(reply.value());
        w->deleteLater();
    });
}

void ScreenLockWatch::watchSession()
{
    // This process's login session, by the id the session manager gave it
    // or else by the process.
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    // Both calls answer with the session's object path, which followSession then watches.
    QDBusMessage message =
        id.isEmpty() ? QDBusMessage::createMethodCall(kLogin, kLoginPath, kLogin + ".Manager",
                                                      QStringLiteral("GetSessionByPID"))
                     : QDBusMessage::createMethodCall(kLogin, kLoginPath, kLogin + ".Manager",
                                                      QStringLiteral("GetSession"));
    // GetSessionByPID takes the process id as a D-Bus unsigned 32-bit integer, hence the cast.
    if (id.isEmpty())
        message << static_cast<uint>(QCoreApplication::applicationPid());
    else
        message << id;
    auto* call = new QDBusPendingCallWatcher(system_.asyncCall(message), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // No session found means LockedHint is never watched, and only the screen saver counts.
        if (reply.isValid())
            followSession(reply.value().path());
        w->deleteLater();
    });
}

void ScreenLockWatch::followSession(const QString& path)
{
    // Subscribing before asking means a change made while the Get is under way still arrives.
    system_.connect(kLogin, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                    SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    QDBusMessage get =
        QDBusMessage::createMethodCall(kLogin, path, kProperties, QStringLiteral("Get"));
    // Properties.Get takes the interface and the property name, and answers with a variant holding
    // a bool.
    get << kSessionInterface << QStringLiteral("LockedHint");
    auto* call = new QDBusPendingCallWatcher(system_.asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isValid()) {
            sessionLocked_ = reply.value().variant().toBool();
            apply();
        }
        w->deleteLater();
    });
}

void ScreenLockWatch::saverActiveChanged(bool active)
{
    saverActive_ = active;
    apply();
}

void ScreenLockWatch::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                               const QStringList&)
{
    // The session reports many properties, and a LockedHint only listed as invalidated carries no
    // value, so both are ignored.
    if (interface != kSessionInterface || !changed.contains(QStringLiteral("LockedHint")))
        return;
    sessionLocked_ = changed.value(QStringLiteral("LockedHint")).toBool();
    apply();
}

void ScreenLockWatch::apply()
{
    // Stopping happens whatever the window's state.
    if (locked()) {
        ticks_.stop();
        return;
    }
    // As an expose would: only a window that shows gets frames.
    const QWindow* window = window_.windowHandle();
    // A window not yet created, or not exposed, gets no ticks here even when unlocked.
    if (!ticks_.isActive() && window && window->isExposed())
        ticks_.start();
}

bool ScreenLockWatch::eventFilter(QObject* watched, QEvent* event)
{
    // A tick that comes while locked was started by something that did not
    // know: hold it back and stop the timer until the unlock.
    if (watched == &ticks_ && event->type() == QEvent::Timer && locked()) {
        ticks_.stop();
        // Returning true consumes the timer event, so no frame is made from it.
        return true;
    }
    // Other events, and every tick while unlocked, pass through unchanged.
    return QObject::eventFilter(watched, event);
}

}  // namespace corvalen
