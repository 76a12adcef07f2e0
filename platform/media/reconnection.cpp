#include "platform/media/reconnection.h"

#include <algorithm>

#include "platform/media/media_log.h"

namespace qb::media {

void Reconnection::BroughtFrames() {
    delaySeconds_ = kFirstDelaySeconds;
    loggedError_.clear();
}

int Reconnection::NextDelay() {
    const int delay = delaySeconds_;
    delaySeconds_ = std::min(delaySeconds_ * 2, kLastDelaySeconds);
    return delay;
}

void Reconnection::LogPlaying(const QString& name, std::uint64_t attempt) {
    // A camera back after a failure is news; frames after a snapshot's pause are not.
    if (attempt > 1 && loggedError_.isEmpty())
        return;
    qCInfo(lcMedia).noquote() << name + (loggedError_.isEmpty() ? QStringLiteral(": playing")
                                                                : QStringLiteral(": reconnected"));
    loggedError_.clear();
}

void Reconnection::LogFailure(const QString& name, const QString& error, int retryInSeconds) {
    // A camera that stays away fails the same way at every attempt: one line.
    if (error.isEmpty() || error == loggedError_)
        return;
    loggedError_ = error;
    qCWarning(lcMedia).noquote()
        << QStringLiteral("%1: %2 Reconnecting in %3 s.").arg(name, error).arg(retryInSeconds);
}

} // namespace qb::media
