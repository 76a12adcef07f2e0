// A server that accepts the connection and never answers: the upload's own
// deadline ends it, and a cancel from another thread ends it at once.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/ftp/connection.h"
#include "platform/ftp/session.h"

namespace qb::ftp {
namespace {

// Listens on a free loopback port; the kernel completes every handshake, and
// nothing is ever read or written.
class BlackHole {
public:
    BlackHole() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~BlackHole() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

struct Attempt {
    bool loggedIn = false;
    QString message;
    qint64 milliseconds = 0;
};

Attempt LogInto(int port, const Timeouts& timeouts, const std::atomic<bool>* cancel) {
    QElapsedTimer timer;
    timer.start();
    Attempt attempt;
    auto session = Session::Open(QStringLiteral("_TarnwickOstra"), timeouts, cancel);
    if (!session)
        return attempt;
    Connected connected =
        Connection::Open(*session, Login{QStringLiteral("127.0.0.1"), port, "camera", "s3cr3t"});
    attempt.loggedIn = connected.connection != nullptr;
    if (connected.error)
        attempt.message = connected.error->message;
    connected.connection.reset();
    attempt.milliseconds = timer.elapsed();
    return attempt;
}

TEST(FtpBounds, TheWholeConversationHasADeadline) {
    BlackHole server;
    ASSERT_NE(server.Port(), 0);
    Timeouts timeouts;
    timeouts.whole = std::chrono::seconds(2);
    const Attempt attempt = LogInto(server.Port(), timeouts, nullptr);
    EXPECT_FALSE(attempt.loggedIn);
    EXPECT_LT(attempt.milliseconds, 10000) << "the reply time-out alone would be 30 s";
    EXPECT_FALSE(attempt.message.isEmpty());
    EXPECT_FALSE(attempt.message.contains("s3cr3t"));
}

TEST(FtpBounds, ACancelFromAnotherThreadEndsTheStepAtOnce) {
    BlackHole server;
    ASSERT_NE(server.Port(), 0);
    std::atomic<bool> cancel{false};
    Attempt attempt;
    std::thread upload([&] { attempt = LogInto(server.Port(), Timeouts{}, &cancel); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QElapsedTimer sinceCancel;
    sinceCancel.start();
    cancel = true;
    upload.join();
    EXPECT_FALSE(attempt.loggedIn);
    EXPECT_LT(sinceCancel.elapsed(), 2500);
}

} // namespace
} // namespace qb::ftp
