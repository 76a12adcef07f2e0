#pragma once
// A camera stream with no network whose frames the test hands over one at a
// time, for the tests and benchmarks of what a view does with each frame.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/media/frame_source.h"
#include "platform/media/planar_frame.h"
#include "platform/media/stream_receiver.h"

namespace qb::test {

// What the receivers of a source made with Maker() give: the frame pushed
// last, told as a received one (`frameArrived`). Outlives the source.
class PushedFrames {
public:
    // The source's receiver maker; the receiver plays from the start.
    media::ReceiverMaker Maker() {
        return [this](media::StreamConfig, media::StreamCallbacks callbacks) {
            {
                std::lock_guard lock(mutex_);
                callbacks_ = std::move(callbacks);
            }
            callbacks_.statusChanged();
            return std::make_unique<Receiver>(*this);
        };
    }

    // The newest frame from now on: `jpeg` with the size its headers give.
    void Push(const std::vector<std::uint8_t>& jpeg, media::PixelSize size) {
        auto frame = std::make_shared<media::Frame>();
        frame->jpeg = jpeg;
        frame->size = size;
        Push(std::move(frame));
    }
    // Or a video camera's picture, decoded already.
    void Push(std::shared_ptr<const media::PlanarFrame> decoded) {
        auto frame = std::make_shared<media::Frame>();
        frame->size = decoded->planes.size;
        frame->decoded = std::move(decoded);
        Push(std::move(frame));
    }
    void Push(std::shared_ptr<media::Frame> frame) {
        std::function<void()> tell;
        {
            std::lock_guard lock(mutex_);
            frame->sequence = ++pushed_;
            newest_ = std::move(frame);
            tell = callbacks_.frameArrived;
        }
        if (tell)
            tell();
    }
    std::uint64_t Pushed() const {
        std::lock_guard lock(mutex_);
        return pushed_;
    }

private:
    class Receiver final : public media::StreamReceiver {
    public:
        explicit Receiver(PushedFrames& frames) : frames_(frames) {}
        void RetryNow() override {}
        std::shared_ptr<const media::Frame> NewestFrame() const override {
            std::lock_guard lock(frames_.mutex_);
            return frames_.newest_;
        }
        media::StreamStatus Status() const override {
            media::StreamStatus status;
            status.phase = media::StreamStatus::Phase::Playing;
            return status;
        }
        std::uint64_t FramesReceived() const override { return frames_.Pushed(); }

    private:
        PushedFrames& frames_;
    };

    mutable std::mutex mutex_;
    media::StreamCallbacks callbacks_;
    std::shared_ptr<const media::Frame> newest_;
    std::uint64_t pushed_ = 0;
};

} // namespace qb::test
