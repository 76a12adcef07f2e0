#pragma once
#include <QString>
#include <cstdint>

namespace qb::media {

// How a stream thread waits between its attempts and what it logs of them:
// the wait doubles from 1 s up to 30 s while attempts bring no frame, a
// failure that repeats at every attempt is logged once, and the camera coming
// back after a logged failure is logged as such. One stream thread only.
class Reconnection {
public:
    // An attempt brought frames: the next failure waits the shortest time
    // and is news.
    void BroughtFrames();
    // The seconds to wait before the next attempt.
    int NextDelay();

    // The first frame of `attempt`.
    void LogPlaying(const QString& name, std::uint64_t attempt);
    void LogFailure(const QString& name, const QString& error, int retryInSeconds);

private:
    static constexpr int kFirstDelaySeconds = 1;
    static constexpr int kLastDelaySeconds = 30;

    int delaySeconds_ = kFirstDelaySeconds;
    QString loggedError_; // the failure logged last
};

} // namespace qb::media
