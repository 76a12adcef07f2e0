#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QString>

#include "platform/media/jpeg_decoder.h"
#include "platform/media/login_cache.h"
#include "platform/media/multipart_splitter.h"
#include "platform/media/response_head.h"
#include "platform/media/stream_status.h"

namespace qb::media {

// One received picture: the JPEG as it came and its size from its headers.
struct Frame {
    std::vector<std::uint8_t> jpeg;
    PixelSize size;
    std::uint64_t sequence = 0;
};

struct StreamConfig {
    std::string url; // without user name and password
    // Connecting, silence (no byte) and stall (no whole picture) each end an
    // attempt after this long.
    int timeoutMs = 15000;
    std::size_t maxPartSize = kMaxPartSize;
};

// Plays one stream on a thread of its own: fetches it, cuts it into frames,
// keeps only the newest, and reconnects with back-off for as long as it lives.
class StreamWorker {
public:
    using Callbacks = StreamCallbacks;

    StreamWorker(StreamConfig config, Callbacks callbacks);
    // Stops the transfer at once (also while connecting) and joins the thread.
    ~StreamWorker();
    StreamWorker(const StreamWorker&) = delete;
    StreamWorker& operator=(const StreamWorker&) = delete;

    // Ends a back-off wait early (a login became available).
    void retryNow();

    std::shared_ptr<const Frame> newestFrame() const;
    StreamStatus status() const;
    std::uint64_t framesReceived() const { return frames_.load(); }

private:
    struct Transfer;
    struct Outcome {
        std::uint64_t frames = 0;
        bool singleImage = false;
        int httpStatus = 0;
        QString error;
    };

    void run();
    Outcome attempt(const AttemptLogin& login);
    void acceptPart(std::vector<std::uint8_t>&& part, Transfer& transfer);
    void refuseFrame(PixelSize size, Transfer& transfer);
    void logFailure(const QString& error, int retryInSeconds);
    // Waits up to `seconds`; false when stopped or told to retry.
    bool waitSeconds(int seconds);
    void publish(const StreamStatus& status);

    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user);

    const StreamConfig config_;
    const Callbacks callbacks_;

    struct CurlHandles;
    std::unique_ptr<CurlHandles> curl_;
    JpegDecoder headerReader_; // stream thread only
    MultipartSplitter splitter_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool kick_ = false;
    std::atomic<bool> stopping_{false};
    std::shared_ptr<Frame> newest_;
    StreamStatus status_;
    std::atomic<std::uint64_t> frames_{0};
    // Stream thread: the first frame of a connection, after a failure or at the start.
    void logPlaying();
    QString loggedError_; // stream thread only: the failure logged last

    std::thread thread_; // last: starts once everything above exists
};

} // namespace qb::media
