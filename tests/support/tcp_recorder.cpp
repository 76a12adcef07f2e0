/*
 * One thread relays all connections with poll(), while the constructor and destructor run in the
 * test's thread. Each accepted client is paired with a new connection to the target, and bytes are
 * copied between the two until either side ends. The recording is shared between the threads under
 * the mutex; the sockets of the pairs belong to the relay thread alone.
 */
#include "tests/support/tcp_recorder.h"

#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qb::test {
namespace {

sockaddr_in Loopback(quint16 port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// The two sockets of one relayed connection; they are opened, kept and closed together.
struct Pair {
    int client;
    int server;
};

} // namespace

// Binding to port 0 lets the system choose a free port, which getsockname() then reports. port_ is
// set only after every step has worked, so Listening() stays false after a failure and no thread
// is started.
TcpRecorder::TcpRecorder(quint16 targetPort) : targetPort_(targetPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
}

// The byte in the pipe wakes the thread from a poll() that has no timeout. The descriptors are
// closed only after the join, since the thread uses them until then.
TcpRecorder::~TcpRecorder() {
    if (stopPipe_[1] >= 0)
        (void)::write(stopPipe_[1], "x", 1);
    if (thread_.joinable())
        thread_.join();
    for (int fd : {listener_, stopPipe_[0], stopPipe_[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

QByteArray TcpRecorder::SentByClients() const {
    const std::lock_guard lock(mutex_);
    return sent_;
}

void TcpRecorder::Run() {
    std::vector<Pair> pairs;
    for (;;) {
        // Slot 0 is the stop pipe and slot 1 the listener; pair i has its client at 2 + 2i and its
        // server at 3 + 2i, so pair 1 sits at 4 and 5.
        std::vector<pollfd> watched{{stopPipe_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Pair& pair : pairs) {
            watched.push_back({pair.client, POLLIN, 0});
            watched.push_back({pair.server, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), -1) < 0)
            break;
        if (watched[0].revents)
            break;
        if (watched[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in target = Loopback(targetPort_);
            if (client >= 0 && server >= 0 &&
                ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
                pairs.push_back({client, server});
            } else {
                for (int fd : {client, server}) {
                    if (fd >= 0)
                        ::close(fd);
                }
            }
            // A new pair has no slots in this round's list, and indexing it below would run past
            // the end. Data waiting on older pairs is reported again by the next poll().
            continue; // the list of watched sockets changed
        }
        std::vector<Pair> open;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            bool closed = false;
            for (int side = 0; side < 2 && !closed; ++side) {
                if (!watched[2 + 2 * i + side].revents)
                    continue;
                const int from = side == 0 ? pairs[i].client : pairs[i].server;
                const int to = side == 0 ? pairs[i].server : pairs[i].client;
                char buffer[65536];
                const ssize_t got = ::read(from, buffer, sizeof buffer);
                // End of stream or an error on one side ends the pair in both directions.
                if (got <= 0) {
                    closed = true;
                    break;
                }
                // Recorded before it is passed on, so once the target reacts to a request,
                // SentByClients() already holds it.
                if (side == 0) {
                    const std::lock_guard lock(mutex_);
                    sent_.append(buffer, got);
                }
                // write() may take fewer bytes than offered, so the rest is sent in further
                // rounds.
                for (ssize_t done = 0; done < got;) {
                    const ssize_t wrote = ::write(to, buffer + done, std::size_t(got - done));
                    if (wrote <= 0) {
                        closed = true;
                        break;
                    }
                    done += wrote;
                }
            }
            if (closed) {
                ::close(pairs[i].client);
                ::close(pairs[i].server);
            } else {
                open.push_back(pairs[i]);
            }
        }
        pairs = std::move(open);
    }
    for (const Pair& pair : pairs) {
        ::close(pair.client);
        ::close(pair.server);
    }
}

} // namespace qb::test
