#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

#include <QString>

#include "retention/ledger.h"
#include "retention/remote_deletes.h"
#include "settings/retention_settings.h"

namespace qb::core {
class Clock;
}

namespace qb::retention {

// Removes a file; 0 or the errno of the failure. The C library's unlink by default.
using FileRemover = std::function<int(const QString& path)>;

// One camera's retention: records each image it saves and each name it
// uploads, and deletes its own old images, oldest first, past "KeepDays" or
// "KeepMegabytes". Only files in the ledger are ever deleted, and never one
// whose size or modification time changed since it was saved (the user
// replaced it: it is dropped from the ledger and kept). While the clock reads
// earlier than the newest save, nothing is deleted for its age. Each deletion
// is one log line; a deletion that fails is logged once and tried again at
// the next check. With "TimeLapse" on, a still waits for its day's film.
class CameraRetention {
public:
    // cameraKey: the camera's settings key, which names its rows in the ledger;
    // logName: the camera as log lines name it.
    CameraRetention(Ledger& ledger, const core::Clock& clock, QString cameraKey, QString logName,
                    FileRemover remove = {});

    // After each save that wrote its file: records it, then applies the limits.
    void OnSaved(const QString& path, const settings::RetentionSettings& settings);
    // When the camera opens (and whenever the limits change): applies them.
    void Enforce(const settings::RetentionSettings& settings);

    // After each upload that worked, with the server text, folder and name it used.
    void OnUploaded(const QString& server, const QString& folder, const QString& remoteName);
    // Names due to go from the server the camera uploads to now ("Delete
    // uploaded images after N days"), at most once an hour; none when nothing
    // is due. Run it in the upload worker (capture::RunRemoteDeletes), then
    // hand its outcome to OnRemoteDeletes.
    std::optional<RemoteDeleteJob> DueRemoteDeletes(const settings::RetentionSettings& settings,
                                                    const ftp::Target& target);
    void OnRemoteDeletes(const RemoteDeleteOutcome& outcome);

    const QString& CameraKey() const { return cameraKey_; }

    // How many names one remote job takes at most; the rest wait for the next.
    static constexpr int kRemoteBatch = 200;
    static constexpr std::int64_t kRemoteInterval = 3600;

private:
    enum class Reason { Age, Size };
    // False when the clock reads earlier than the newest save (logged once).
    bool ClockTrusted(std::int64_t now);
    void DeleteOlderThan(std::int64_t cutoff, bool keepAwaiting);
    void DeleteOverBudget(std::int64_t budgetBytes, bool keepAwaiting);
    // Deletes the file if it is still the one saved; the bytes it freed (0 if none).
    std::int64_t Remove(const SavedFile& file, Reason reason, bool& failed);

    Ledger& ledger_;
    const core::Clock& clock_;
    QString cameraKey_;
    QString logName_;
    FileRemover remove_;
    settings::RetentionSettings limits_; // as last applied, for the log lines
    std::set<QString> failedPaths_;      // logged once each
    std::set<QString> failedServers_;    // logged once each
    bool clockBackLogged_ = false;
    std::optional<std::int64_t> lastRemoteRun_;
};

} // namespace qb::retention
