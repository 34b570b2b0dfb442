#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QTimer;
class QWidget;

namespace corvalen {

// Nobody sees frames behind a lock screen or a blanked screen: this pauses
// the frame ticks while the desktop's screen saver is active
// (org.freedesktop.ScreenSaver on the session bus) or logind marks the
// session locked (its LockedHint, on the system bus), and resumes them
// afterwards if the window is showing. A tick started while locked (an
// expose, say) is held back too. Without the buses nothing changes.
class ScreenLockWatch final : public QObject {
    Q_OBJECT
public:
    ScreenLockWatch(QTimer& ticks, QWidget& window, QDBusConnection session, QDBusConnection system,
                    QObject* parent = nullptr);

    bool locked() const { return saverActive_ || sessionLocked_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void saverActiveChanged(bool active);
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated);

private:
    void watchSaver();
    void watchSession();
    void followSession(const QString& path);
    void apply();

    QTimer& ticks_;
    QWidget& window_;
    QDBusConnection session_;
    QDBusConnection system_;
    bool saverActive_ = false;
    bool sessionLocked_ = false;
};

}  // namespace corvalen
