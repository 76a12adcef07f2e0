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
    std::chrono::seconds dataAccept{5};      // the server connecting back in active mode
    std::chrono::seconds whole{120};         // everything from connecting to the last reply
};

// Whom a secure connection trusts. Empty: the system's certificate store and
// the user's ~/.ssh/known_hosts. Tests name their own.
struct Trust {
    QString caFile;         // certificates of the authorities that may sign a server's
    QString knownHostsFile; // SSH host keys, in OpenSSH's format
};

// One upload session: a libcurl handle holding the settings that every
// connection of the session starts from. Owns the handle.
class Session {
public:
    // nullptr when the client library cannot make a handle. When `cancel` turns
    // true (from any thread), every step of the session ends at once.
    static std::unique_ptr<Session> Open(const QString& agentName, const Timeouts& timeouts = {},
                                         const std::atomic<bool>* cancel = nullptr,
                                         Trust trust = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    friend class Connection;
    Session(CURL* handle, const Timeouts& timeouts, const std::atomic<bool>* cancel, Trust trust)
        : handle_(handle), timeouts_(timeouts), cancel_(cancel), trust_(std::move(trust)) {}
    CURL* handle_;
    Timeouts timeouts_;
    const std::atomic<bool>* cancel_;
    Trust trust_;
};

} // namespace qb::ftp
