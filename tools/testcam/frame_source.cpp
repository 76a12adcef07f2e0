/*
 * Produces numbered JPEG frames of a test pattern on one background thread and hands the newest to
 * any number of waiting clients. A single mutex guards the stop flag, the watcher count, the frame
 * counter and the latest frame, and one condition variable announces changes to them. Rendering
 * happens outside the lock. Stopping is final: the thread ends and later waits return at once.
 */
#include "tools/testcam/frame_source.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include <turbojpeg.h>

#include "tools/testcam/test_pattern.h"

namespace qb::testcam {

namespace {

constexpr int kQuality = 85;

std::string TimeText() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    // The reentrant call is needed because the background thread and snapshot clients may format
    // the time together.
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(ms.count()));
    return text;
}

// One TurboJPEG compressor.
class Encoder {
public:
    Encoder() : handle_(tjInitCompress()) {}
    ~Encoder() {
        if (handle_ != nullptr)
            tjDestroy(handle_);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Gives an empty vector when the compressor is missing or fails. Rows are packed, so a 640
    // pixel row takes 2560 bytes.
    std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& bgrx, int width, int height) {
        unsigned char* out = nullptr;
        unsigned long size = 0;
        std::vector<std::uint8_t> jpeg;
        if (handle_ != nullptr && tjCompress2(handle_, bgrx.data(), width, width * 4, height,
                                              TJPF_BGRX, &out, &size, TJSAMP_420, kQuality, 0) == 0)
            jpeg.assign(out, out + size);
        // TurboJPEG allocated this buffer, because out went in as null, so its own free function
        // must release it.
        tjFree(out);
        return jpeg;
    }

private:
    tjhandle handle_;
};

} // namespace

FrameSource::FrameSource(int width, int height, int fps)
    : width_(width), height_(height), fps_(fps), pattern_(width, height) {
    thread_ = std::thread([this] { Run(); });
}

// Stop has to come first, or the join would wait for a loop that does not end.
FrameSource::~FrameSource() {
    Stop();
    thread_.join();
}

// The flag changes under the lock so that a thread about to sleep cannot miss the notification.
void FrameSource::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

FrameSource::Watch::Watch(FrameSource& source) : source_(source) {
    {
        std::lock_guard lock(source_.mutex_);
        ++source_.watchers_;
    }
    // Wakes an idle Run; all are notified because clients wait on the same condition variable.
    source_.changed_.notify_all();
}

FrameSource::Watch::~Watch() {
    std::lock_guard lock(source_.mutex_);
    --source_.watchers_;
}

// Stopping wins even if a newer frame is there. The shared pointer keeps the frame alive for a
// slow client after latest_ has moved on.
std::shared_ptr<const EncodedFrame> FrameSource::WaitNewer(std::uint64_t after) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopping_ || (latest_ && latest_->number > after); });
    return stopping_ ? nullptr : latest_;
}

std::uint64_t FrameSource::LatestNumber() {
    std::lock_guard lock(mutex_);
    return latest_ ? latest_->number : 0;
}

// Draws from the same counter as the stream but does not publish the frame, so streams see a gap:
// 5, then 7 if a snapshot took 6.
std::shared_ptr<const EncodedFrame> FrameSource::MakeNow() {
    std::uint64_t number = 0;
    {
        std::lock_guard lock(mutex_);
        number = nextNumber_++;
    }
    return Render(number);
}

std::shared_ptr<const EncodedFrame> FrameSource::Render(std::uint64_t number) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) * height_ * 4);
    pattern_.Render(pixels.data(), number, TimeText());
    auto frame = std::make_shared<EncodedFrame>();
    // A fresh compressor for each call, so threads rendering at the same time share none.
    frame->jpeg = Encoder().Encode(pixels, width_, height_);
    frame->number = number;
    return frame;
}

void FrameSource::Run() {
    using Clock = std::chrono::steady_clock;
    // At 25 frames a second this is 40000 microseconds. The rate must be above zero, as it
    // divides.
    const auto period = std::chrono::microseconds(1'000'000 / fps_);
    auto next = Clock::now();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (watchers_ == 0) {
            changed_.wait(lock, [this] { return stopping_ || watchers_ > 0; });
            // Restarts the schedule, so the idle time does not count as lateness.
            next = Clock::now();
            continue;
        }
        const std::uint64_t number = nextNumber_++;
        // Released while rendering, so clients can fetch the latest frame and Stop is not held up.
        lock.unlock();
        auto frame = Render(number);
        lock.lock();
        latest_ = std::move(frame);
        changed_.notify_all();
        // Added to the planned time, not to now, so rendering does not stretch the period: 15 ms
        // of work in 40 leaves 25 to wait.
        next += period;
        const auto now = Clock::now();
        if (next < now)
            next = now; // fell behind: do not rush to catch up
        changed_.wait_until(lock, next, [this] { return stopping_; });
    }
}

} // namespace qb::testcam
