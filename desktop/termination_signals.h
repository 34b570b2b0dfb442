#pragma once

#include <QObject>

class QSocketNotifier;

namespace corvalen {

// SIGTERM and SIGINT as ordinary events: both are blocked and read from a
// signalfd by the event loop, so no signal handler runs at all. Make it
// before the application object: the toolkit's threads inherit the blocked
// mask, and a signal sent to one of them would otherwise end the program.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    TerminationSignals();
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    bool valid() const { return fd_ >= 0; }
    // Starts watching; call once the application object exists.
    void watch();

signals:
    void received(int signal);

private:
    void read();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace corvalen
