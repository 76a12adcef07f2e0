#pragma once
#include <cstdint>
#include <functional>

#include <QString>

#include "platform/media/login_cache.h"

namespace qb::media {

enum class LoginSource { None, Address, Cache, Prompt };

// The login a connection attempt uses and where it came from.
struct AttemptLogin {
    Login login;
    LoginSource source = LoginSource::None;
};

// Where a camera's stream stands, the same for every kind of stream.
struct StreamStatus {
    enum class Phase { Connecting, Playing, Waiting };
    Phase phase = Phase::Connecting;
    std::uint64_t attempt = 0; // counts connection attempts
    int httpStatus = 0;        // status of the failed attempt (HTTP or RTSP); 0 for none
    QString error;             // what went wrong, free of passwords; empty while fine
    QString notice;            // said over the picture while playing (frames refused)
    int retryInSeconds = 0;    // while waiting
    AttemptLogin login;        // what the (last) attempt logged in with
};

// What a stream's thread tells its owner. Called on the stream thread; they
// must be quick and thread-safe.
struct StreamCallbacks {
    std::function<AttemptLogin()> login; // asked before each attempt
    std::function<void()> frameArrived;
    std::function<void()> statusChanged;
};

} // namespace qb::media
