#pragma once
#include <chrono>
#include <memory>

#include <QString>
#include <curl/curl.h>

namespace qb::ftp {

// Bounds that keep a dead or stalled server from freezing the caller.
struct Timeouts {
    std::chrono::seconds connect{15};        // name lookup and TCP connect
    std::chrono::seconds serverResponse{30}; // any single reply of the server
    std::chrono::seconds stall{30};          // a transfer below 1 byte/s this long fails
    std::chrono::seconds dataAccept{15};     // the server connecting back in active mode
};

// One upload session: a libcurl handle holding the settings that every
// connection of the session starts from. Owns the handle.
class Session {
public:
    // nullptr when the client library cannot make a handle.
    static std::unique_ptr<Session> Open(const QString& agentName, const Timeouts& timeouts = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    friend class Connection;
    explicit Session(CURL* handle) : handle(handle) {}
    CURL* handle;
};

} // namespace qb::ftp
