#pragma once
#include <memory>

#include <QObject>

#include "platform/core/unique_fd.h"

class QSocketNotifier;

namespace qb::daemon {

// SIGTERM, SIGINT and SIGHUP as Qt signals on the event loop of the thread
// that made it. The handlers only write the signal's number to a pipe whose
// other end the event loop watches, so nothing runs inside a handler. One at
// a time per process; the previous handlers come back when it goes.
class SignalEvents : public QObject {
    Q_OBJECT
public:
    explicit SignalEvents(QObject* parent = nullptr);
    ~SignalEvents() override;
    SignalEvents(const SignalEvents&) = delete;
    SignalEvents& operator=(const SignalEvents&) = delete;

    // False when the pipe or a handler could not be set up (logged).
    bool Installed() const { return installed_; }

Q_SIGNALS:
    // SIGTERM or SIGINT: the service is to end.
    void terminationRequested(int signal);
    // SIGHUP: read the settings again.
    void reloadRequested();

private:
    void Drain();

    core::UniqueFd readEnd_;
    core::UniqueFd writeEnd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool installed_ = false;
};

} // namespace qb::daemon
