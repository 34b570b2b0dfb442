/*
 * Blocks SIGTERM and SIGINT in the calling thread and reads them from a non-blocking signalfd.
 * watch() hands that fd to a socket notifier, so received() is emitted from the event loop.
 */
#include "termination_signals.h"

#include <QSocketNotifier>

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <csignal>

namespace corvalen {

namespace {

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

TerminationSignals::TerminationSignals()
{
    const sigset_t set = terminationSet();
    // If blocking fails, no fd is made, valid() stays false, and the signals keep their default
    // action.
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0)
        fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

TerminationSignals::~TerminationSignals()
{
    delete notifier_;
    if (fd_ >= 0)
        close(fd_);
}

void TerminationSignals::watch()
{
    // Does nothing without an fd, or when the notifier already exists.
    if (fd_ < 0 || notifier_)
        return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::read);
}

void TerminationSignals::read()
{
    signalfd_siginfo info{};
    // Drains every pending signal in one wakeup. Because the fd is non-blocking, the last read
    // fails at once instead of waiting.
    while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        emit received(static_cast<int>(info.ssi_signo));
}

}  // namespace corvalen
