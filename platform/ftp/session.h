#pragma once
#include <atomic>
#include <chrono>
#include <memory>

#include <QString>
#include <curl/curl.h>

namespace qb::ftp {

// Bounds that keep a dead, stalled or dripping server from holding an upload.
struct Timeouts {
    std::chrono::seconds connect{15};        // name lookup and TCP connect
    std::chrono::seconds serverResponse{30}; // any single reply of the server
    std::chrono::seconds stall{30};          // a transfer below minimumSpeed this long fails
    long minimumSpeed = 1024;                // bytes per second
    std::chrono::seconds dataAccept{15};     // the server connecting back in active mode
    std::chrono::seconds whole{120};         // everything from connecting to the last reply
};

// One upload session: a libcurl handle holding the settings that every
// connection of the session starts from. Owns the handle.
class Session {
public:
    // nullptr when the client library cannot make a handle. When `cancel` turns
    // true (from any thread), every step of the session ends at once.
    static std::unique_ptr<Session> Open(const QString& agentName, const Timeouts& timeouts = {},
                                         const std::atomic<bool>* cancel = nullptr);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    friend class Connection;
    Session(CURL* handle, const Timeouts& timeouts, const std::atomic<bool>* cancel)
        : handle_(handle), timeouts_(timeouts), cancel_(cancel) {}
    CURL* handle_;
    Timeouts timeouts_;
    const std::atomic<bool>* cancel_;
};

} // namespace qb::ftp
