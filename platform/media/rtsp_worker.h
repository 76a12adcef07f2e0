#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/media/planar_frame.h"
#include "platform/media/stream_receiver.h"

namespace qb::media {

// How much of an RTSP stream is decoded.
enum class DecodeMode {
    // Every picture as it comes: someone looks at the stream.
    EveryPicture,
    // Only what RequestPicture asks for: nobody looks, and a save needs the
    // picture of the moment now and then. The coded pictures since the last
    // keyframe are kept and decoded when asked; frameArrived still comes for
    // every picture received, as the clock of the camera's schedule, while
    // NewestFrame stays the last one decoded.
    OnRequest,
};

// Plays one RTSP camera (RTP over the RTSP connection, TCP) through the
// FFmpeg libraries on a thread of its own: H.264, H.265 or whatever else the
// decoder has. It decodes into 4:2:0 planes, keeps only the newest picture,
// and reconnects with back-off (1 s doubling to 30 s) for as long as it
// lives, taking and reporting what the motion-JPEG worker does
// (stream_receiver.h). A camera that announces a picture of more than
// kMaxFramePixels is refused before anything decodes it.
class RtspWorker {
public:
    // config.url is rtsp://host[:port]/path without user name and password;
    // config.timeoutMs bounds connecting, silence (no data) and, while every
    // picture is decoded, a stall (no picture that decodes).
    RtspWorker(StreamConfig config, StreamCallbacks callbacks,
               DecodeMode mode = DecodeMode::EveryPicture);
    // Stops the stream and returns within about a second, whatever the camera
    // does; no callback runs once it has returned.
    ~RtspWorker();
    RtspWorker(const RtspWorker&) = delete;
    RtspWorker& operator=(const RtspWorker&) = delete;

    // Ends a back-off wait early (a login became available).
    void RetryNow();
    // Takes effect at the next coded picture; going to EveryPicture decodes
    // what was kept at once, so the newest picture is current again.
    void SetDecodeMode(DecodeMode mode);

    // Asks for the picture current now: the newest picture received is
    // decoded (with those since the last keyframe that it needs) as soon as
    // the stream thread can, and frameArrived follows. Answers the sequence
    // the asked picture has at least; NewestFrame()->sequence reaches it.
    std::uint64_t RequestPicture();
    // RequestPicture, then waits up to `wait` for it; the newest picture in
    // any case (null before the first). Blocks the calling thread.
    std::shared_ptr<const PlanarFrame> CurrentPicture(std::chrono::milliseconds wait);

    // The newest decoded picture; null before the first.
    std::shared_ptr<const PlanarFrame> NewestFrame() const;
    StreamStatus Status() const;
    // Coded pictures received, pictures decoded, and pictures skipped because
    // they did not decode (garbage), since the worker started.
    std::uint64_t FramesReceived() const;
    std::uint64_t PicturesDecoded() const;
    std::uint64_t PicturesSkipped() const;

private:
    class Engine;
    std::shared_ptr<Engine> engine_; // shared with the thread, which may outlive a stop
    std::thread thread_;
};

} // namespace qb::media
