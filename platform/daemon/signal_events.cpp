#include "platform/daemon/signal_events.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <QPointer>
#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>

#include "platform/daemon/daemon_log.h"

namespace qb::daemon {
namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

// A signal handler reaches nothing but globals: the pipe's write end, -1
// while no SignalEvents lives.
std::atomic<int> handlerPipe{-1};
std::array<struct sigaction, kSignals.size()> previousActions{};

void OnSignal(int signal) {
    const int saved = errno;
    const int fd = handlerPipe.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal);
        // A full pipe already holds a wake-up; this signal is then dropped.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

SignalEvents::SignalEvents(QObject* parent) : QObject(parent) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcDaemon).noquote() << "No pipe for signals:" << std::strerror(errno);
        return;
    }
    readEnd_ = core::UniqueFd(ends[0]);
    writeEnd_ = core::UniqueFd(ends[1]);
    int expected = -1;
    if (!handlerPipe.compare_exchange_strong(expected, writeEnd_.Get())) {
        qCWarning(lcDaemon) << "Signals are already handled by another SignalEvents";
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_.Get(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SignalEvents::Drain);

    struct sigaction action {};
    action.sa_handler = &OnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    installed_ = true;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (::sigaction(kSignals[i], &action, &previousActions[i]) != 0) {
            qCWarning(lcDaemon).noquote()
                << "Signal" << kSignals[i] << "cannot be handled:" << std::strerror(errno);
            installed_ = false;
        }
    }
}

SignalEvents::~SignalEvents() {
    if (handlerPipe.load() != writeEnd_.Get() || !writeEnd_.Valid())
        return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &previousActions[i], nullptr);
    handlerPipe.store(-1);
}

void SignalEvents::Drain() {
    const QPointer<SignalEvents> self(this); // a receiver may end it
    unsigned char received[64];
    for (;;) {
        const ssize_t n = ::read(readEnd_.Get(), received, sizeof received);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i) {
            const int signal = received[i];
            if (signal == SIGHUP)
                Q_EMIT reloadRequested();
            else
                Q_EMIT terminationRequested(signal);
            if (!self)
                return;
        }
    }
}

} // namespace qb::daemon
