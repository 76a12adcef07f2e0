/*
 * Keeps handed-over threads until they can be joined. Adopt and Running first clear out those
 * whose flag is set; the destructor blocks until the rest end.
 */
#include "capture/upload_threads.h"

#include <algorithm>

namespace qb::capture {

UploadThreads::~UploadThreads() {
    for (Adopted& adopted : threads_)
        adopted.thread.join();
}

void UploadThreads::Adopt(std::thread thread, std::shared_ptr<const std::atomic<bool>> ended) {
    std::lock_guard lock(mutex_);
    JoinEnded();
    threads_.push_back(Adopted{std::move(thread), std::move(ended)});
}

std::size_t UploadThreads::Running() {
    std::lock_guard lock(mutex_);
    JoinEnded();
    return threads_.size();
}

// Callers hold mutex_ already; locking it again here would deadlock.
void UploadThreads::JoinEnded() {
    std::erase_if(threads_, [](Adopted& adopted) {
        if (!adopted.ended->load())
            return false;
        adopted.thread.join();
        return true;
    });
}

} // namespace qb::capture
