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

#include "platform/media/multipart_splitter.h"
#include "platform/media/reconnection.h"
#include "platform/media/response_head.h"
#include "platform/media/stream_receiver.h"

namespace qb::media {

// A motion-JPEG stream over HTTP (or a single picture, fetched again after a
// pause): fetched on a thread of its own and cut into frames.
class StreamWorker final : public StreamReceiver {
public:
    StreamWorker(StreamConfig config, StreamCallbacks callbacks);
    // Stops the transfer at once (also while connecting) and joins the thread.
    ~StreamWorker() override;
    StreamWorker(const StreamWorker&) = delete;
    StreamWorker& operator=(const StreamWorker&) = delete;

    void RetryNow() override;
    std::shared_ptr<const Frame> NewestFrame() const override;
    StreamStatus Status() const override;
    std::uint64_t FramesReceived() const override { return frames_.load(); }
    // A camera of single pictures is asked again about once a second while
    // its picture is seen, and only when a frame is requested while unseen.
    void SetPictureSeen(bool seen) override;
    bool FramesOnRequest() const override;
    std::uint64_t RequestFrame() override;

private:
    struct Transfer;
    struct Outcome {
        std::uint64_t frames = 0;
        bool singleImage = false;
        int httpStatus = 0;
        QString error;
    };

    void Run();
    Outcome Attempt(const AttemptLogin& login);
    void AcceptPart(std::vector<std::uint8_t>&& part, Transfer& transfer);
    void RefuseFrame(PixelSize size, Transfer& transfer);
    // Waits up to `seconds`; false when stopped or told to retry.
    bool WaitSeconds(int seconds);
    // After a single picture: the pause while seen, else until one is asked for.
    void WaitForTheNextPicture();
    void Publish(const StreamStatus& status);

    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);

    const StreamConfig config_;
    const StreamCallbacks callbacks_;

    struct CurlHandles;
    std::unique_ptr<CurlHandles> curl_;
    JpegDecoder headerReader_; // stream thread only
    MultipartSplitter splitter_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool kick_ = false;
    bool requested_ = false;       // a picture was asked for (single pictures)
    std::atomic<bool> seen_{true}; // until told otherwise, as a player shown at once
    std::atomic<bool> singlePictures_{false};
    std::atomic<bool> stopping_{false};
    std::shared_ptr<Frame> newest_;
    StreamStatus status_;
    std::atomic<std::uint64_t> frames_{0};
    Reconnection reconnection_; // stream thread only

    std::thread thread_; // last: starts once everything above exists
};

} // namespace qb::media
