/*
 * Accepts HTTP connections for a simulated camera and answers each on a thread of its own: the
 * request head is read, the credentials are checked, and the path then selects an endless JPEG
 * stream, a single picture or an error. Listen must succeed before Run, which polls the socket
 * Listen stored. All client threads take their pictures from one FrameSource. Every poll here also
 * watches the read end of one wake pipe, so a single byte written by Stop ends the accept loop and
 * the waits of all clients.
 */
#include "tools/testcam/camera_server.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tools/testcam/http_request.h"

namespace qb::testcam {

namespace {

// Announced bare in the stream's header; in the body each part puts two dashes in front of it.
constexpr const char* kBoundary = "quillbeamframe";
constexpr const char* kRealm = "quillbeam-testcam";
// Limits one wait for the socket, not a whole request or answer, so a slow client that keeps
// moving is not cut off.
constexpr int kIoTimeoutMs = 10000;
constexpr std::size_t kMaxHead = 16 * 1024;

std::string RandomNonce() {
    std::random_device random;
    std::string nonce;
    const char* hex = "0123456789abcdef";
    for (int i = 0; i < 32; ++i)
        nonce += hex[random() % 16];
    return nonce;
}

// Closes a descriptor when it goes out of scope.
class FdCloser {
public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() { ::close(fd_); }
    // A copy would close the same number twice, and by then another thread might have been given
    // that number for a new connection.
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int fd_;
};

} // namespace

// The nonce is drawn once here, so a Digest login stays valid for as long as this server object
// lives.
CameraServer::CameraServer(const TestcamOptions& options)
    : options_(options), auth_(options.auth, options.user, options.password, kRealm, RandomNonce()),
      source_(options.width, options.height, options.fps) {
    // A constructor cannot return the failure, so both ends are set to -1 and Listen reports it.
    if (::pipe2(wakePipe_, O_CLOEXEC) != 0)
        wakePipe_[0] = wakePipe_[1] = -1;
}

// The order matters: Stop wakes the client threads, ReapClients joins them, and only then are the
// descriptors closed, because those threads poll the wake pipe until they end.
CameraServer::~CameraServer() {
    Stop();
    ReapClients(true);
    if (listenFd_ >= 0)
        ::close(listenFd_);
    for (int fd : wakePipe_)
        if (fd >= 0)
            ::close(fd);
}

// Tries each address the name resolves to and keeps the first that binds and listens. The error
// text is also written on the way to success, so only the return value tells the outcome.
bool CameraServer::Listen(std::string& error) {
    if (wakePipe_[0] < 0) {
        error = "cannot make a pipe";
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(options_.port);
    if (const int rc = ::getaddrinfo(options_.bind.c_str(), port.c_str(), &hints, &found);
        rc != 0) {
        error = "cannot resolve " + options_.bind + ": " + ::gai_strerror(rc);
        return false;
    }
    error = "no address to bind";
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        // Lets a restarted server take its port again while old connections on it are still in
        // TIME_WAIT.
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 64) == 0) {
            listenFd_ = fd;
            break;
        }
        // Built before the close, which could overwrite errno. A later address may replace the
        // text, so the last failure is the one reported.
        error = "cannot listen on " + options_.bind + ":" + port + ": " + std::strerror(errno);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (listenFd_ < 0)
        return false;
    // With port 0 the system picks a free port, so the real number is read back from the socket
    // for Address.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                        : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return true;
}

// A colon in the bind address marks it as IPv6 and calls for brackets: ::1 on port 8080 becomes
// [::1]:8080. The port is 0 until Listen has succeeded.
std::string CameraServer::Address() const {
    const bool v6 = options_.bind.find(':') != std::string::npos;
    return (v6 ? "[" + options_.bind + "]" : options_.bind) + ":" + std::to_string(port_);
}

// Two kinds of waits have to end: source_.Stop releases clients waiting for a frame, the pipe
// releases those in poll. It joins nothing, so client threads may still be running when it
// returns.
void CameraServer::Stop() {
    source_.Stop();
    if (wakePipe_[1] >= 0) {
        // The byte is never read: the pipe stays readable and wakes every poll.
        const char byte = 1;
        [[maybe_unused]] const auto n = ::write(wakePipe_[1], &byte, 1);
    }
}

// The list of clients has no lock. Only this loop and the destructor touch it, so Run must have
// returned before the object is destroyed.
void CameraServer::Run() {
    while (true) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Checked before accepting, so a stop wins over a connection that arrived at the same
        // moment.
        if (fds[1].revents != 0)
            break;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Finished threads are joined whenever a new client arrives, which keeps them from piling
        // up over a long run.
        ReapClients(false);
        // The flag is shared by the thread and its list entry. The thread sets it as its last act,
        // so joining a client marked done hardly waits.
        auto done = std::make_shared<std::atomic<bool>>(false);
        clients_.push_back({std::thread([this, fd, done] {
                                Serve(fd);
                                *done = true;
                            }),
                            done});
    }
    ReapClients(true);
}

// With all set, this also waits for clients still being served, so Stop should come first or a
// streaming client can hold it up.
void CameraServer::ReapClients(bool all) {
    for (auto it = clients_.begin(); it != clients_.end();) {
        if (all || *it->done) {
            it->thread.join();
            it = clients_.erase(it);
        } else {
            ++it;
        }
    }
}

// The head ends at an empty line, with CRLF or bare LF. The whole text is searched after each read
// because the ending may be split over two reads.
bool CameraServer::ReadHead(int fd, std::string& head) {
    char buffer[2048];
    while (head.find("\r\n\r\n") == std::string::npos && head.find("\n\n") == std::string::npos) {
        // Tested before each read, so a head can exceed the limit by one buffer: 16384 bytes pass
        // and another 2048 may follow.
        if (head.size() > kMaxHead)
            return false;
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, kIoTimeoutMs) <= 0 || fds[1].revents != 0)
            return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// Returns true only once every byte was handed to the socket; a false return means the client or
// the server is going away, and callers just stop sending.
bool CameraServer::SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wakePipe_[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, kIoTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)))
            return false;
        // MSG_NOSIGNAL turns a vanished client into an error instead of a SIGPIPE that would end
        // the process. MSG_DONTWAIT keeps a large send from blocking where the wake pipe is not
        // watched.
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return false;
        }
        // The socket may take only part: of 100000 bytes with 60000 accepted, the last 40000 go
        // round again.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Each line in extraHeaders must bring its own CRLF, since the next header follows directly.
void CameraServer::SendSimple(int fd, const std::string& status, const std::string& extraHeaders,
                              const std::string& body) {
    SendAll(fd, "HTTP/1.1 " + status + "\r\n" + extraHeaders +
                    "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body);
}

void CameraServer::Serve(int fd) {
    FdCloser closer(fd);
    std::string head;
    if (!ReadHead(fd, head))
        return;
    const auto request = ParseHttpRequest(head);
    if (!request) {
        SendSimple(fd, "400 Bad Request", {}, "Bad request\n");
        return;
    }
    if (request->method != "GET") {
        SendSimple(fd, "405 Method Not Allowed", "Allow: GET\r\n", "Only GET\n");
        return;
    }
    // Comes before the path is looked at, so an unauthorized client gets 401 for unknown paths
    // too.
    if (!auth_.Accepts(*request)) {
        SendSimple(fd, "401 Unauthorized", "WWW-Authenticate: " + auth_.Challenge() + "\r\n",
                   "Unauthorized\n");
        return;
    }
    const std::string& path = request->path;
    const bool stream = path == "/axis-cgi/mjpg/video.cgi" || path == "/mjpg/video.mjpg";
    const bool picture = path == "/axis-cgi/jpg/image.cgi" || path == "/snapshot.jpg" ||
                         path == "/cgi-bin/snapshot.cgi";
    // The web page stands in for pictures only; other paths still get 404.
    if ((stream || picture) && options_.answerHtml)
        WebPage(fd);
    else if (stream)
        this->Stream(fd);
    else if (picture)
        Snapshot(fd);
    else
        SendSimple(fd, "404 Not Found", {}, "Not found\n");
    ::shutdown(fd, SHUT_WR);
}

void CameraServer::WebPage(int fd) {
    const std::string page = "<!DOCTYPE html>\n<html><head><title>Camera</title></head>"
                             "<body><h1>Camera</h1><p>Log in to see the picture.</p></body>"
                             "</html>\n";
    SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                "Content-Length: " +
                    std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
}

// MakeNow renders on this client's thread, so a snapshot needs no running stream and does not wait
// for the next frame.
void CameraServer::Snapshot(int fd) {
    const auto frame = source_.MakeNow();
    std::string response = "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                           std::to_string(frame->jpeg.size()) +
                           "\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
    response.append(frame->jpeg.begin(), frame->jpeg.end());
    SendAll(fd, response);
}

void CameraServer::Stream(int fd) {
    if (!SendAll(fd, std::string("HTTP/1.0 200 OK\r\n"
                                 "Content-Type: multipart/x-mixed-replace; boundary=") +
                         kBoundary +
                         "\r\nCache-Control: no-cache\r\nPragma: no-cache\r\n"
                         "Connection: close\r\n\r\n"))
        return;
    // Counted as a watcher until the function returns, including while stalled; without it the
    // source could sit idle and WaitNewer would not return.
    FrameSource::Watch watch(source_);
    // Starting at the newest number skips a frame left over from an earlier viewer. Later waits
    // return the latest frame, so a client busy with 7 while 8 to 10 were made gets 10 next.
    std::uint64_t last = source_.LatestNumber();
    int sent = 0;
    while (true) {
        const auto frame = source_.WaitNewer(last);
        if (!frame)
            return;
        last = frame->number;
        ++sent;
        std::string body;
        // Counts this client's own parts: with 5, its parts 5, 10, 15 and so on are spoiled.
        if (options_.badJpegEvery > 0 && sent % options_.badJpegEvery == 0) {
            // Same size as a picture, but nothing a decoder takes.
            const std::string filler =
                "not a picture, frame " + std::to_string(frame->number) + ". ";
            while (body.size() < frame->jpeg.size())
                body += filler;
        } else {
            body.assign(frame->jpeg.begin(), frame->jpeg.end());
        }
        std::string part;
        if (options_.junkBetweenParts && sent > 1)
            part += "X-Junk: between parts \x01\x02\x7f\r\n\r\nmore junk\r\n";
        part += std::string("--") + kBoundary + "\r\nContent-Type: image/jpeg\r\n";
        // Measured on the finished body, so the length is right for spoiled parts too. When left
        // out, the client has to find the next boundary itself.
        if (!options_.noContentLength)
            part += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        part += "\r\n";
        part += body;
        part += "\r\n";
        if (!SendAll(fd, part))
            return;
        // Tested before the stall, so with equal counts the connection is dropped.
        if (options_.dropAfter > 0 && sent >= options_.dropAfter)
            return;
        if (options_.stallAfter > 0 && sent >= options_.stallAfter)
            break;
    }
    // Stalled: keep the connection open, silent, until the client leaves.
    char buffer[512];
    while (true) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents != 0)
            return;
        // Whatever the client sends is read and thrown away; zero or an error means it has left.
        if (fds[0].revents != 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0)
            return;
    }
}

} // namespace qb::testcam
