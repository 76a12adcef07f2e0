#include "platform/daemon/systemd_notifier.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include <systemd/sd-daemon.h>

#include "platform/daemon/daemon_log.h"

namespace qb::daemon {
namespace {

// One line: a status with a line break would end the assignment early.
QString OneLine(QString text) {
    for (QChar& c : text) {
        if (c == u'\n' || c == u'\r')
            c = u' ';
    }
    return text;
}

} // namespace

SystemdNotifier::SystemdNotifier(QObject* parent) : QObject(parent) {
    std::uint64_t usec = 0;
    if (::sd_watchdog_enabled(0, &usec) > 0 && usec > 0) {
        watchdog_ = std::chrono::microseconds(usec);
        watchdogTimer_.setTimerType(Qt::PreciseTimer);
        connect(&watchdogTimer_, &QTimer::timeout, this,
                [this] { Send(QStringLiteral("WATCHDOG=1")); });
        watchdogTimer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(watchdog_ / 2));
    }
}

void SystemdNotifier::Ready(const QString& status) {
    Send(QStringLiteral("READY=1\nSTATUS=") + OneLine(status));
}

void SystemdNotifier::Status(const QString& status) {
    Send(QStringLiteral("STATUS=") + OneLine(status));
}

void SystemdNotifier::Stopping() {
    Send(QStringLiteral("STOPPING=1"));
}

void SystemdNotifier::Send(const QString& assignments) {
    const int result = ::sd_notify(0, assignments.toUtf8().constData());
    if (result < 0 && !std::exchange(warned_, true))
        qCWarning(lcDaemon).noquote()
            << "The service manager could not be told" << assignments.section(u'=', 0, 0) << ":"
            << std::strerror(-result);
}

} // namespace qb::daemon
