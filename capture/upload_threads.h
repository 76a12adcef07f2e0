#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qb::capture {

// The upload threads of cameras that closed while an upload was running.
// Closing a camera never waits for the network: its upload is cancelled and
// its thread handed here, to end on its own and be joined later. One per
// program; it joins what is left when it goes.
class UploadThreads {
public:
    UploadThreads() = default;
    ~UploadThreads();
    UploadThreads(const UploadThreads&) = delete;
    UploadThreads& operator=(const UploadThreads&) = delete;

    // `ended` turns true as the thread's last act; threads already ended are
    // joined now.
    void Adopt(std::thread thread, std::shared_ptr<const std::atomic<bool>> ended);
    // Threads adopted and not yet joined.
    std::size_t Running();

private:
    struct Adopted {
        std::thread thread;
        std::shared_ptr<const std::atomic<bool>> ended;
    };
    void JoinEnded();

    std::mutex mutex_;
    std::vector<Adopted> threads_;
};

} // namespace qb::capture
