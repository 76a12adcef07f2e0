#pragma once
#include <optional>

#include <QString>

#include "platform/core/unique_fd.h"

namespace qb::daemon {

// A lock held for as long as the program runs, so that a second copy refuses
// to start: flock on a file made 0600 (its folders 0700), never opened
// through a link. The system drops the lock when the process ends, however
// it ends, so a stale file never blocks a start. The file holds the holder's
// process id, for the message of the copy that is refused.
class InstanceLock {
public:
    // The held lock, or nothing with `refusal` saying why in one sentence
    // (another copy holds it: which process; or the file's fault).
    static std::optional<InstanceLock> Acquire(const QString& path, QString& refusal);

    const QString& Path() const { return path_; }

private:
    InstanceLock(QString path, core::UniqueFd file)
        : path_(std::move(path)), file_(std::move(file)) {}

    QString path_;
    core::UniqueFd file_;
};

} // namespace qb::daemon
