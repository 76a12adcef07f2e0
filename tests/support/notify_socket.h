#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qb::test {

// A datagram socket that stands in for the service manager's: point
// $NOTIFY_SOCKET at Path() and read what the program told it.
class NotifySocket {
public:
    NotifySocket();
    ~NotifySocket();
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    const QString& Path() const { return path_; }
    // Every message received so far, each as sent ("READY=1\nSTATUS=...").
    QStringList Messages();
    // Processes events until a line of a message starts with `assignment`
    // ("READY=1", "STATUS=").
    bool WaitFor(const QString& assignment, int timeoutMs = 10000);

private:
    QTemporaryDir dir_;
    QString path_;
    int fd_ = -1;
    QStringList messages_;
};

} // namespace qb::test
