#pragma once
#include <functional>
#include <memory>

#include "capture/camera.h"
#include "platform/media/stream_receiver.h"

namespace qb::test {

// A camera stream with no network: its newest frame is whatever the test's
// function gives (null: none yet), and it plays from the start.
class StillFrames final : public media::StreamReceiver {
public:
    using Newest = std::function<std::shared_ptr<const media::Frame>()>;
    explicit StillFrames(Newest newest) : newest_(std::move(newest)) {}
    void RetryNow() override {}
    std::shared_ptr<const media::Frame> NewestFrame() const override { return newest_(); }
    media::StreamStatus Status() const override {
        media::StreamStatus status;
        status.phase = media::StreamStatus::Phase::Playing;
        return status;
    }
    std::uint64_t FramesReceived() const override { return 0; }

private:
    Newest newest_;
};

inline media::ReceiverMaker StillFramesFrom(StillFrames::Newest newest) {
    return [newest = std::move(newest)](media::StreamConfig, media::StreamCallbacks) {
        return std::make_unique<StillFrames>(newest);
    };
}

// A frame that always decodes to a picture, or one that never does.
std::shared_ptr<const media::Frame> FrameOf(const QByteArray& jpeg, media::PixelSize size);

// Changes the camera's settings as its panel would after reading its controls.
inline void EditSettings(capture::Camera& camera,
                         const std::function<void(settings::CameraSettings&)>& change) {
    settings::CameraSettings shown = camera.Settings();
    change(shown);
    camera.TakeEdits(shown);
}

inline std::shared_ptr<const media::Frame> FrameOf(const QByteArray& jpeg, media::PixelSize size) {
    auto frame = std::make_shared<media::Frame>();
    frame->jpeg.assign(jpeg.begin(), jpeg.end());
    frame->size = size;
    return frame;
}

} // namespace qb::test
