#pragma once
#include <memory>
#include <mutex>

#include "platform/media/rtsp_worker.h"
#include "platform/media/stream_receiver.h"

namespace qb::media {

// An RTSP camera as a frame source's receiver: its decoded pictures are the
// source's frames (planes, no JPEG). While nobody sees the picture it decodes
// only the pictures asked for, and every picture received still signals, as
// the schedule's clock.
class RtspReceiver final : public StreamReceiver {
public:
    RtspReceiver(StreamConfig config, StreamCallbacks callbacks);

    void RetryNow() override { worker_.RetryNow(); }
    std::shared_ptr<const Frame> NewestFrame() const override;
    StreamStatus Status() const override { return worker_.Status(); }
    std::uint64_t FramesReceived() const override { return worker_.FramesReceived(); }
    void SetPictureSeen(bool seen) override;
    bool FramesOnRequest() const override { return !seen_; }
    std::uint64_t RequestFrame() override { return worker_.RequestPicture(); }

private:
    RtspWorker worker_;
    std::atomic<bool> seen_{true};
    mutable std::mutex mutex_; // guards the frame made last
    // Weak, so that the worker's picture is not held past its last reader and
    // its buffer can take the next picture.
    mutable std::weak_ptr<const Frame> made_;
};

// The receiver of a stream by its address: RTSP, else motion JPEG (or single
// pictures) over HTTP.
std::unique_ptr<StreamReceiver> MakeCameraReceiver(StreamConfig config, StreamCallbacks callbacks);

} // namespace qb::media
