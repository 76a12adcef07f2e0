#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "platform/media/jpeg_decoder.h"
#include "platform/media/login_cache.h"
#include "platform/media/multipart_splitter.h"

namespace qb::media {

enum class LoginSource { None, Address, Cache, Prompt };

// The login a connection attempt uses and where it came from.
struct AttemptLogin {
    Login login;
    LoginSource source = LoginSource::None;
};

struct StreamStatus {
    enum class Phase { Connecting, Playing, Waiting };
    Phase phase = Phase::Connecting;
    std::uint64_t attempt = 0; // counts connection attempts
    int httpStatus = 0;        // status of the failed attempt; 0 for none
    QString error;             // what went wrong, free of passwords; empty while fine
    QString notice;            // said over the picture while playing (frames refused)
    int retryInSeconds = 0;    // while waiting
    AttemptLogin login;        // what the (last) attempt logged in with
};

struct PlanarFrame;

// One received picture: the JPEG as it came (motion JPEG, single pictures),
// or the picture a video stream decoded (then the JPEG is empty), and its size.
struct Frame {
    std::vector<std::uint8_t> jpeg;
    std::shared_ptr<const PlanarFrame> decoded;
    PixelSize size;
    std::uint64_t sequence = 0;
};

struct StreamConfig {
    std::string url; // without user name and password
    QString name;    // how log lines name the camera
    // Connecting, silence (no byte) and stall (no whole picture) each end an
    // attempt after this long.
    int timeoutMs = 15000;
    std::size_t maxPartSize = kMaxPartSize;
};

// Called on the receiving thread; they must be quick and thread-safe.
struct StreamCallbacks {
    std::function<AttemptLogin()> login; // asked before each attempt
    std::function<void()> frameArrived;
    std::function<void()> statusChanged;
};

// One camera's stream, received on a thread of its own for as long as the
// object lives: it connects, keeps only the newest picture, and reconnects
// with back-off after a failure. Destroying it stops at once.
class StreamReceiver {
public:
    virtual ~StreamReceiver() = default;
    // Ends a back-off wait early (a login became available).
    virtual void RetryNow() = 0;
    virtual std::shared_ptr<const Frame> NewestFrame() const = 0;
    virtual StreamStatus Status() const = 0;
    virtual std::uint64_t FramesReceived() const = 0;

    // Whether anybody sees the picture. Unseen, a receiver that can takes
    // only the pictures asked for (RequestFrame): a camera of single pictures
    // is asked for none by itself, a video one decodes none.
    virtual void SetPictureSeen(bool /*seen*/) {}
    // Whether pictures come only when asked for, now.
    virtual bool FramesOnRequest() const { return false; }
    // Asks for the picture current now; answers the sequence its frame will
    // have at least (0: frames come anyway).
    virtual std::uint64_t RequestFrame() { return 0; }
};

// Makes the receiver of one stream; it starts receiving at once.
using ReceiverMaker =
    std::function<std::unique_ptr<StreamReceiver>(StreamConfig config, StreamCallbacks callbacks)>;

} // namespace qb::media
