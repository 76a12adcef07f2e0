/*
 * Applies one camera's age, size and remote-age limits, with the ledger as the list of candidates.
 * A save is stamped and recorded first, then the limits run, age before size. Both passes walk the
 * ledger in pages and hand single files to Remove, which compares file and row, deletes, and
 * forgets the row. Remote deletes take two calls: DueRemoteDeletes hands out a batch and
 * OnRemoteDeletes forgets the names reported gone. The sets of failed paths and servers last
 * between calls, so a lasting failure is not logged at each check.
 */
#include "retention/camera_retention.h"

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include "platform/core/clock.h"
#include "retention/retention_log.h"

namespace qb::retention {
namespace {

constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;
constexpr std::int64_t kBytesPerMegabyte = 1024 * 1024;
constexpr int kBatch = 256;
// A folder that refuses every deletion costs a few tries per check, not one per file.
constexpr int kFailuresPerCheck = 16;

int Unlink(const QString& path) {
    return ::unlink(QFile::encodeName(path).constData()) == 0 ? 0 : errno;
}

} // namespace

CameraRetention::CameraRetention(Ledger& ledger, const core::Clock& clock, QString cameraKey,
                                 QString logName, FileRemover remove)
    : ledger_(ledger), clock_(clock), cameraKey_(std::move(cameraKey)),
      logName_(std::move(logName)), remove_(remove ? std::move(remove) : FileRemover(&Unlink)) {}

// The stamp is read back from the disk here and is what Remove compares with later. A path without
// a regular file gets no row, but the limits still run.
void CameraRetention::OnSaved(const QString& path, const settings::RetentionSettings& settings) {
    if (const auto stamp = StampOf(path)) {
        ledger_.RecordSave(cameraKey_, path, *stamp, clock_.Now(),
                           settings.timeLapse ? FilmState::Awaiting : FilmState::NotWanted);
    }
    Enforce(settings);
}

void CameraRetention::Enforce(const settings::RetentionSettings& settings) {
    // Set before the passes run, because Remove quotes these limits in its log lines.
    limits_ = settings;
    if (!ledger_.Usable())
        return;
    const bool keepAwaiting = settings.timeLapse != 0;
    const std::int64_t now = clock_.Now();
    // Zero or less turns a limit off. With keepDays 2 the cutoff is now - 172800.
    if (settings.keepDays > 0 && ClockTrusted(now))
        DeleteOlderThan(now - std::int64_t{settings.keepDays} * kSecondsPerDay, keepAwaiting);
    if (settings.keepMegabytes > 0)
        DeleteOverBudget(std::int64_t{settings.keepMegabytes} * kBytesPerMegabyte, keepAwaiting);
}

// A camera without a recorded save passes, and so does a save in the same second. Catching up
// clears the flag, so a later step back is logged again.
bool CameraRetention::ClockTrusted(std::int64_t now) {
    const auto newest = ledger_.NewestSave(cameraKey_);
    if (!newest || *newest <= now) {
        clockBackLogged_ = false;
        return true;
    }
    if (!clockBackLogged_) {
        clockBackLogged_ = true;
        qCWarning(lcRetention).noquote()
            << QStringLiteral("camera %1: the clock reads %2 s earlier than its newest image; "
                              "nothing is deleted for its age until the clock passes it")
                   .arg(logName_)
                   .arg(*newest - now);
    }
    return false;
}

void CameraRetention::DeleteOlderThan(std::int64_t cutoff, bool keepAwaiting) {
    int failures = 0;
    // Paging goes by id, not by offset, so rows deleted on the way do not shift the next page;
    // `after` also moves past kept and failed rows. 600 old files come as 256, 256 and 88, and the
    // short page ends the loop.
    for (std::int64_t after = 0; failures < kFailuresPerCheck;) {
        const std::vector<SavedFile> files = ledger_.SavedBefore(cameraKey_, cutoff, after, kBatch);
        for (const SavedFile& file : files) {
            after = file.id;
            if (keepAwaiting && file.film == FilmState::Awaiting)
                continue;
            bool failed = false;
            Remove(file, Reason::Age, failed);
            if (failed && ++failures >= kFailuresPerCheck)
                break;
        }
        if (files.size() < static_cast<std::size_t>(kBatch))
            break;
    }
}

// Counts down from the recorded total in memory. With three 40 MB images and a limit of 100 MB,
// the oldest goes and 80 ends the pass. Stills that wait for a film count in the total but are
// skipped, so later images may go in their place.
void CameraRetention::DeleteOverBudget(std::int64_t budgetBytes, bool keepAwaiting) {
    std::int64_t total = ledger_.TotalBytes(cameraKey_);
    if (total <= budgetBytes)
        return;
    // The image just saved stays, however large: a limit below one image
    // would otherwise keep nothing at all.
    const auto latest = ledger_.LatestFileId(cameraKey_);
    int failures = 0;
    for (std::int64_t after = 0; total > budgetBytes && failures < kFailuresPerCheck;) {
        const std::vector<SavedFile> files = ledger_.InSaveOrder(cameraKey_, after, kBatch);
        for (const SavedFile& file : files) {
            after = file.id;
            // The latest row has the highest id, so stopping at it ends the outer loop too: this
            // page is short or the next one is empty.
            if (total <= budgetBytes || file.id == latest)
                break;
            if (keepAwaiting && file.film == FilmState::Awaiting)
                continue;
            bool failed = false;
            total -= Remove(file, Reason::Size, failed);
            if (failed && ++failures >= kFailuresPerCheck)
                break;
        }
        if (files.size() < static_cast<std::size_t>(kBatch))
            break;
    }
}

// Returns the bytes that leave the ledger's total. That includes the recorded size of a file that
// is kept but forgotten; only a failed delete keeps the row and returns 0.
std::int64_t CameraRetention::Remove(const SavedFile& file, Reason reason, bool& failed) {
    const QString shown = LogText(file.path);
    const auto stamp = StampOf(file.path);
    // QFile::exists() follows links, so a dangling link is noticed only by the isSymLink() test.
    if (!stamp) {
        // Gone already, or something else (a link, a folder) stands there now.
        if (QFile::exists(file.path) || QFileInfo(file.path).isSymLink()) {
            qCInfo(lcRetention).noquote()
                << QStringLiteral("camera %1: kept %2, which is no longer the image it saved")
                       .arg(logName_, shown);
        }
        ledger_.Forget(file.id);
        return file.stamp.size;
    }
    if (*stamp != file.stamp) {
        qCInfo(lcRetention).noquote()
            << QStringLiteral("camera %1: kept %2, changed since it was saved; it is no longer "
                              "deleted")
                   .arg(logName_, shown);
        ledger_.Forget(file.id);
        return file.stamp.size;
    }
    const int error = remove_(file.path);
    // ENOENT means the file went after its stamp was read, which counts as deleted.
    if (error == 0 || error == ENOENT) {
        const QString why = reason == Reason::Age
                                ? QStringLiteral("older than %1 days").arg(limits_.keepDays)
                                : QStringLiteral("over %1 MB of images").arg(limits_.keepMegabytes);
        qCInfo(lcRetention).noquote() << QStringLiteral("camera %1: deleted %2 (%3 bytes), %4")
                                             .arg(logName_, shown)
                                             .arg(file.stamp.size)
                                             .arg(why);
        ledger_.Forget(file.id);
        failedPaths_.erase(file.path);
        return file.stamp.size;
    }
    failed = true;
    if (failedPaths_.insert(file.path).second) {
        qCWarning(lcRetention).noquote()
            << QStringLiteral("camera %1: cannot delete %2: %3; tried again later")
                   .arg(logName_, shown, QString::fromLocal8Bit(std::strerror(error)));
    }
    return 0;
}

void CameraRetention::OnUploaded(const QString& server, const QString& folder,
                                 const QString& remoteName) {
    // Recorded whatever the remote limit is, so turning it on later covers earlier uploads too.
    ledger_.RecordUpload(cameraKey_, server, folder, remoteName, clock_.Now());
}

std::optional<RemoteDeleteJob>
CameraRetention::DueRemoteDeletes(const settings::RetentionSettings& settings,
                                  const ftp::Target& target) {
    if (settings.keepRemoteDays <= 0 || target.server.isEmpty() || !ledger_.Usable())
        return std::nullopt;
    const std::int64_t now = clock_.Now();
    // After a run at 10000 the next may start at 13600. A clock now behind the last run does not
    // block here; ClockTrusted decides then.
    if (lastRemoteRun_ && now >= *lastRemoteRun_ && now - *lastRemoteRun_ < kRemoteInterval)
        return std::nullopt;
    if (!ClockTrusted(now))
        return std::nullopt;
    // Set before the query, so an empty result also starts the hour's wait; a clock that is not
    // trusted returns earlier and does not.
    lastRemoteRun_ = now;
    const std::vector<UploadedName> due = ledger_.UploadedBefore(
        cameraKey_, target.server, now - std::int64_t{settings.keepRemoteDays} * kSecondsPerDay,
        kRemoteBatch);
    if (due.empty())
        return std::nullopt;
    RemoteDeleteJob job{target, {}};
    for (const UploadedName& name : due)
        job.names.push_back(RemoteName{name.id, name.folder, name.name});
    return job;
}

// Names not in `gone` keep their rows and come due again. An outcome without failures clears the
// server, so its next failure is logged again.
void CameraRetention::OnRemoteDeletes(const RemoteDeleteOutcome& outcome) {
    for (const std::int64_t id : outcome.gone)
        ledger_.ForgetUpload(id);
    if (outcome.failed == 0) {
        failedServers_.erase(outcome.server);
        return;
    }
    if (failedServers_.insert(outcome.server).second) {
        qCWarning(lcRetention).noquote()
            << QStringLiteral("camera %1: %2 uploaded images could not be deleted from %3 (%4); "
                              "tried again later, not logged again for this server")
                   .arg(logName_)
                   .arg(outcome.failed)
                   .arg(LogText(outcome.server), outcome.failure);
    }
}

} // namespace qb::retention
