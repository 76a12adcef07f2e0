#pragma once
#include <chrono>

#include <QObject>
#include <QString>
#include <QTimer>

namespace qb::daemon {

// Tells the service manager how the service is (sd_notify: the socket named
// by $NOTIFY_SOCKET; without it every call does nothing). When the unit sets
// WatchdogSec=, WATCHDOG=1 goes from the event loop at half the interval
// systemd gives ($WATCHDOG_USEC), so a loop that hangs is restarted.
class SystemdNotifier : public QObject {
    Q_OBJECT
public:
    explicit SystemdNotifier(QObject* parent = nullptr);

    // READY=1 with a STATUS= line: the service is up.
    void Ready(const QString& status);
    // STATUS=: one line for `systemctl status`.
    void Status(const QString& status);
    // STOPPING=1: the service is ending.
    void Stopping();

    // Zero when the unit asks for no watchdog.
    std::chrono::microseconds WatchdogInterval() const { return watchdog_; }

private:
    void Send(const QString& assignments);

    std::chrono::microseconds watchdog_{0};
    QTimer watchdogTimer_;
    bool warned_ = false; // a socket that refuses is told once
};

} // namespace qb::daemon
