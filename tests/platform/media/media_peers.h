#pragma once
// Peers of the media tests: servers on loopback that misbehave in one way
// each, and a decoded picture of the simulated camera's test pattern.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/media/jpeg_decoder.h"
#include "platform/media/stream_receiver.h"
#include "tools/testcam/test_pattern.h"

namespace qb::test {

inline constexpr int kWaitMs = 8000;
inline const QStringList kSmallFast = {QStringLiteral("--size"), QStringLiteral("320x240"),
                                       QStringLiteral("--fps"), QStringLiteral("30")};

inline QStringList Options(const QStringList& extra) {
    return kSmallFast + extra;
}

struct Pixel {
    int r, g, b;
};

// A frame's picture, decoded at full size.
class Picture {
public:
    explicit Picture(const qb::media::Frame& frame) : width_(frame.size.width) {
        qb::media::JpegDecoder decoder;
        pixels_.resize(static_cast<std::size_t>(frame.size.width) * frame.size.height * 4);
        ok_ = decoder.DecodeBgrx(frame.jpeg.data(), frame.jpeg.size(), frame.size, pixels_.data(),
                                 frame.size.width * 4);
    }
    bool Ok() const { return ok_; }
    Pixel At(int x, int y) const {
        const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
        return {p[2], p[1], p[0]};
    }
    Pixel at(std::pair<int, int> xy) const { return At(xy.first, xy.second); }
    int FrameNumber(int height) const {
        int n = 0;
        for (int bit = 0; bit < qb::testcam::kFrameBitCount; ++bit)
            n = n * 2 + (at(qb::testcam::FrameBitCentre(bit, width_, height)).g > 128 ? 1 : 0);
        return n;
    }

private:
    int width_;
    std::vector<std::uint8_t> pixels_;
    bool ok_ = false;
};

inline bool Near(Pixel p, qb::testcam::Rgb c) {
    return std::abs(p.r - c.r) < 48 && std::abs(p.g - c.g) < 48 && std::abs(p.b - c.b) < 48;
}

// A camera that wants user "viewer" with password "s3cret".
inline QStringList LoginOptions(const QString& scheme) {
    return Options({QStringLiteral("--user"), QStringLiteral("viewer"),
                    QStringLiteral("--password"), QStringLiteral("s3cret"),
                    QStringLiteral("--auth"), scheme});
}

// A loopback port that takes connections into its backlog and never answers.
class SilentPort {
public:
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 1);
        socklen_t length = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A loopback camera that answers every request with one fixed JPEG, on a
// thread of its own; at most 50 requests.
class OneImageServer {
public:
    explicit OneImageServer(const std::vector<std::uint8_t>& jpeg) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t length = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        response_ = "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                    std::to_string(jpeg.size()) + "\r\n\r\n";
        response_.append(jpeg.begin(), jpeg.end());
        thread_ = std::thread([this] { Serve(); });
    }
    ~OneImageServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    QString Url() const {
        return QStringLiteral("http://127.0.0.1:%1/axis-cgi/jpg/image.cgi").arg(port_);
    }

private:
    void Serve() {
        for (int served = 0; served < 50 && !stop_;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1)
                continue;
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0)
                continue;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                pollfd c{client, POLLIN, 0};
                if (::poll(&c, 1, 2000) != 1)
                    break;
                const auto got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            ::send(client, response_.data(), response_.size(), MSG_NOSIGNAL);
            ::close(client);
            ++served;
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::string response_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A port with nothing listening.
inline int ClosedPort() {
    SilentPort s;
    return s.Port();
}

} // namespace qb::test
