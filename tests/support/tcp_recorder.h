#pragma once
#include <atomic>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QtGlobal>

namespace qb::test {

// A loopback relay that records what a client sends: it listens on a port of
// 127.0.0.1 and passes every connection on to the target port, both ways,
// keeping a copy of every byte the client sent (what a capture on the wire
// would see of it).
class TcpRecorder {
public:
    explicit TcpRecorder(quint16 targetPort);
    ~TcpRecorder();
    TcpRecorder(const TcpRecorder&) = delete;
    TcpRecorder& operator=(const TcpRecorder&) = delete;

    bool Listening() const { return port_ != 0; }
    quint16 Port() const { return port_; }
    QByteArray SentByClients() const;

private:
    void Run();

    quint16 targetPort_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    quint16 port_ = 0;
    mutable std::mutex mutex_;
    QByteArray sent_;
    std::thread thread_;
};

} // namespace qb::test
