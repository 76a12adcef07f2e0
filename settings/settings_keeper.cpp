/*
 * Tries each save against the store and keeps the sets that fail until a later attempt succeeds. A
 * failed save starts a repeating timer, and a successful one queues an immediate round if others
 * are kept; both lead to the same retry, which stops the timer once nothing is left. At the end of
 * the run the timer is stopped, the kept sets get a last attempt under one shared deadline, and
 * the remainder goes to a recovery file. A kept set is forgotten only after a save for its camera
 * went through.
 */
#include "settings/settings_keeper.h"

#include <QDateTime>

#include "platform/registry/registry_log.h"
#include "settings/recovery_file.h"

namespace qb::settings {
namespace {

using namespace std::chrono;

// A failure that a later attempt may not have: the file's lock was taken.
bool LockWasTaken(const SaveFailure& failure) {
    return failure.status == registry::Status::ERROR_BUSY;
}

// Restores the store's lock wait when it ends.
class LockWaitScope {
public:
    // saved_ takes the wait in force at construction, so the waits set inside the scope do not
    // outlive it, whichever way the block is left.
    explicit LockWaitScope(registry::Store& store) : store_(store), saved_(store.LockWait()) {}
    ~LockWaitScope() { store_.SetLockWait(saved_); }
    LockWaitScope(const LockWaitScope&) = delete;
    LockWaitScope& operator=(const LockWaitScope&) = delete;

private:
    registry::Store& store_;
    milliseconds saved_;
};

} // namespace

SettingsKeeper::SettingsKeeper(registry::Store& store, QString recoveryFolder,
                               milliseconds retryEvery, QObject* parent)
    : QObject(parent), store_(store), recoveryFolder_(std::move(recoveryFolder)) {
    retry_.setInterval(retryEvery);
    connect(&retry_, &QTimer::timeout, this, &SettingsKeeper::Retry);
}

SaveOutcome SettingsKeeper::Save(const CameraSettings& settings) {
    SaveOutcome outcome;
    outcome.failure = SaveSettings(store_, settings);
    if (!outcome.failure) {
        // An older set kept for this camera must go, or a later round would write it over the
        // newer one just saved.
        unsaved_.Forget(settings.cameraUrl);
        // The file takes writes again: what is kept follows at once.
        if (HasKept())
            QTimer::singleShot(0, this, &SettingsKeeper::Retry);
        return outcome;
    }
    qCWarning(lcRegistry).noquote()
        << QStringLiteral("settings of %1 not saved in %2: %3; kept, and written when the file "
                          "can be written")
               .arg(settings.cameraUrl, outcome.failure->file, outcome.failure->why);
    outcome.tellUser = unsaved_.Keep(settings);
    outcome.message = QStringLiteral("The settings could not be saved in %1: %2.\nThey are kept "
                                     "and written there as soon as it can be written again.")
                          .arg(outcome.failure->file, outcome.failure->why);
    // Starting a timer that already runs begins its interval anew, so the next timed round comes a
    // full interval after the latest failed save.
    retry_.start();
    return outcome;
}

void SettingsKeeper::Keep(const CameraSettings& settings) {
    unsaved_.Keep(settings);
}

const CameraSettings* SettingsKeeper::Find(const QString& cameraUrl) const {
    return unsaved_.Find(cameraUrl);
}

void SettingsKeeper::Retry() {
    QStringList written;
    for (const CameraSettings& settings : unsaved_.All()) {
        const std::optional<SaveFailure> failure = SaveSettings(store_, settings);
        if (!failure) {
            unsaved_.Forget(settings.cameraUrl);
            written.append(settings.cameraUrl);
            qCInfo(lcRegistry).noquote() << QStringLiteral("settings of %1 saved in %2 after all")
                                                .arg(settings.cameraUrl, store_.Path());
        } else if (LockWasTaken(*failure)) {
            // With three sets kept and the lock found taken at the second, the first is written
            // and two stay for the next round. Any other failure leaves just that set kept and
            // goes on to the next.
            break; // the others would wait for the same lock
        }
    }
    if (!HasKept())
        retry_.stop();
    if (!written.isEmpty())
        Q_EMIT keptSetsWritten(written);
}

FinalOutcome SettingsKeeper::WriteAllWithin(milliseconds bound) {
    retry_.stop();
    FinalOutcome outcome;
    std::vector<CameraSettings> left;
    QString why;
    {
        const LockWaitScope scope(store_);
        const auto deadline = steady_clock::now() + bound;
        for (const CameraSettings& settings : unsaved_.All()) {
            // The time left shrinks from set to set: of 2000 ms, a first save that used 1500
            // leaves 500 for the second. Past the deadline the wait is 0, and the set is still
            // tried once.
            const auto wait = std::max(milliseconds(0),
                                       duration_cast<milliseconds>(deadline - steady_clock::now()));
            store_.SetLockWait(wait);
            if (const auto failure = SaveSettings(store_, settings)) {
                left.push_back(settings);
                outcome.notWritten.append(settings.cameraUrl);
                // Each failure overwrites the one before, so the message below gives the last
                // reason for all the cameras it names.
                why = failure->why;
            } else {
                unsaved_.Forget(settings.cameraUrl);
                outcome.written.append(settings.cameraUrl);
            }
        }
    }
    if (!outcome.written.isEmpty()) {
        qCInfo(lcRegistry).noquote()
            << QStringLiteral("settings of %1 saved in %2 at the end")
                   .arg(outcome.written.join(QStringLiteral(", ")), store_.Path());
    }
    if (left.empty())
        return outcome;

    const RecoveryFile file =
        WriteRecoveryFile(recoveryFolder_, left, QDateTime::currentDateTime());
    outcome.recoveryFile = file.path;
    const QString cameras = outcome.notWritten.join(QStringLiteral(", "));
    if (!file.path.isEmpty()) {
        outcome.message =
            QStringLiteral("The settings of %1 could not be saved in %2: %3.\nThey were written "
                           "to %4; to restore them once the settings file can be written, run: "
                           "quillbeam-reg import %4")
                .arg(cameras, store_.Path(), why, file.path);
        if (!file.leftOut.isEmpty())
            outcome.message += QStringLiteral("\nLeft out (their addresses cannot be written "
                                              "in that file): %1")
                                   .arg(file.leftOut.join(QStringLiteral(", ")));
    } else {
        outcome.message = QStringLiteral("The settings of %1 could not be saved in %2: %3.\nNor "
                                         "could they be kept in a file to restore them from (%4): "
                                         "they are lost.")
                              .arg(cameras, store_.Path(), why, file.error);
    }
    // The replacement works on a copy: the log gets one line while the message for the user keeps
    // its line breaks.
    qCWarning(lcRegistry).noquote() << QString(outcome.message).replace(u'\n', u' ');
    return outcome;
}

} // namespace qb::settings
