#pragma once
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tools/testcam/frame_source.h"
#include "tools/testcam/http_auth.h"
#include "tools/testcam/testcam_options.h"

namespace qb::testcam {

// The simulated camera's HTTP server: one thread per client, each paced by
// the frames it can take, so a slow client holds up no other.
class CameraServer {
public:
    explicit CameraServer(const TestcamOptions& options);
    ~CameraServer();
    CameraServer(const CameraServer&) = delete;
    CameraServer& operator=(const CameraServer&) = delete;

    // Binds and listens; false with the reason in `error`.
    bool Listen(std::string& error);
    // "HOST:PORT" as bound.
    std::string Address() const;
    // Serves until stop(); then waits for every client thread.
    void Run();
    // Ends run() and every client; callable from any thread.
    void Stop();

private:
    struct Client {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void Serve(int fd);
    bool ReadHead(int fd, std::string& head);
    bool SendAll(int fd, std::string_view data);
    void SendSimple(int fd, const std::string& status, const std::string& extraHeaders,
                    const std::string& body);
    void Stream(int fd);
    void Snapshot(int fd);
    void WebPage(int fd);
    void ReapClients(bool all);

    TestcamOptions options_;
    HttpAuth auth_;
    FrameSource source_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    int port_ = 0;
    std::list<Client> clients_;
};

} // namespace qb::testcam
