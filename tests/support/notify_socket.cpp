/*
 * Binds a Unix datagram socket in a temporary folder and gathers what is sent to it. Messages
 * drains the socket into a list that keeps growing, and WaitFor searches that whole list, so a
 * message that came before the call also counts.
 */
#include "tests/support/notify_socket.h"

#include "tests/support/wait_until.h"

#include <QFile>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qb::test {

NotifySocket::NotifySocket() : path_(dir_.filePath(QStringLiteral("notify"))) {
    const QByteArray name = QFile::encodeName(path_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero: with Linux's 108-byte sun_path, 107 bytes fit. A
    // longer one leaves fd_ at -1.
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

NotifySocket::~NotifySocket() {
    if (fd_ >= 0)
        ::close(fd_);
}

QStringList NotifySocket::Messages() {
    char buffer[4096];
    for (;;) {
        // Each call takes one datagram. The socket does not block, so an empty queue returns -1
        // and ends the loop.
        const ssize_t n = fd_ >= 0 ? ::recv(fd_, buffer, sizeof buffer, 0) : -1;
        if (n < 0)
            break;
        messages_ += QString::fromUtf8(buffer, n);
    }
    return messages_;
}

bool NotifySocket::WaitFor(const QString& assignment, int timeoutMs) {
    return WaitUntil(
        [&] {
            for (const QString& message : Messages()) {
                for (const QString& line : message.split(u'\n')) {
                    if (line.startsWith(assignment))
                        return true;
                }
            }
            return false;
        },
        timeoutMs);
}

} // namespace qb::test
