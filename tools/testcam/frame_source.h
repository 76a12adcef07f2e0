#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/testcam/test_pattern.h"

namespace qb::testcam {

struct EncodedFrame {
    std::vector<std::uint8_t> jpeg;
    std::uint64_t number = 0;
};

// Renders and encodes the test pattern at the frame rate, once for all
// clients, and only while someone watches.
class FrameSource {
public:
    FrameSource(int width, int height, int fps);
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    // Ends every wait; no frame follows.
    void Stop();

    // Watchers keep the frames coming; a guard counts one watcher.
    class Watch {
    public:
        explicit Watch(FrameSource& source);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        FrameSource& source_;
    };

    // Waits for a frame newer than `after`; nullptr once stopped.
    std::shared_ptr<const EncodedFrame> WaitNewer(std::uint64_t after);
    // The number of the newest frame made so far; 0 before the first.
    std::uint64_t LatestNumber();
    // A frame made now, for a single-image request.
    std::shared_ptr<const EncodedFrame> MakeNow();

private:
    void Run();
    std::shared_ptr<const EncodedFrame> Render(std::uint64_t number);

    const int width_;
    const int height_;
    const int fps_;
    const TestPattern pattern_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    int watchers_ = 0;
    std::uint64_t nextNumber_ = 1;
    std::shared_ptr<const EncodedFrame> latest_;
    std::thread thread_;
};

} // namespace qb::testcam
