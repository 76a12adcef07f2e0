#pragma once
#include <chrono>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "platform/registry/store.h"
#include "settings/camera_settings.h"
#include "settings/settings_store.h"
#include "settings/unsaved_settings.h"

namespace qb::settings {

// What became of one camera's save.
struct SaveOutcome {
    std::optional<SaveFailure> failure; // none: the set is in the settings file
    bool tellUser = false; // the first failure of the run: show `message` in an "Error!" box
    QString message;       // where, why, and that the set is kept and written later

    bool Saved() const { return !failure; }
};

// What the end of the run did with the sets still kept.
struct FinalOutcome {
    QStringList written;    // the cameras whose sets reached the settings file now
    QStringList notWritten; // those whose sets did not: in the recovery file, or lost
    QString recoveryFile;   // where they are; empty when none was needed or none could be made
    QString message;        // for an "Error!" box, and logged; empty when nothing was left
};

// Saves the cameras' settings without ever holding the user-interface thread
// for longer than the store's short lock wait. A set that cannot be written
// now (another program holds the file's lock, the disk is read only or full)
// is kept: a camera opened again gets it, it is tried again every
// `retryEvery` and at once after any save that went through, and at the end
// of the run whatever is left is written within one bound for all cameras, or
// else to a recovery file that `quillbeam-reg import` takes.
// User-interface thread.
class SettingsKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRetryEvery{2000};
    // How long the end of the run may wait for the settings file, for all cameras at once.
    static constexpr std::chrono::milliseconds kFinalWrite{2000};

    // `recoveryFolder`: where a recovery file goes (the program's state folder).
    SettingsKeeper(registry::Store& store, QString recoveryFolder,
                   std::chrono::milliseconds retryEvery = kRetryEvery, QObject* parent = nullptr);

    // Writes the set now if the file can be written within the store's lock
    // wait; otherwise keeps it (in place of any set kept for that camera).
    SaveOutcome Save(const CameraSettings& settings);
    // Keeps the set without trying: for the end of the run, which writes
    // everything kept at once with WriteAllWithin.
    void Keep(const CameraSettings& settings);
    // The set kept for the camera and not written yet; null when none.
    const CameraSettings* Find(const QString& cameraUrl) const;
    bool HasKept() const { return !unsaved_.Empty(); }

    // The end of the run: writes every kept set, waiting for the file's lock
    // at most `bound` in all; what is still not written goes to a recovery
    // file. Logs what it did.
    FinalOutcome WriteAllWithin(std::chrono::milliseconds bound = kFinalWrite);

Q_SIGNALS:
    // Kept sets that reached the settings file later, by camera.
    void keptSetsWritten(const QStringList& cameraUrls);

private:
    // One round: the kept sets, in turn, until one finds the file still locked.
    void Retry();

    registry::Store& store_;
    QString recoveryFolder_;
    UnsavedSettings unsaved_;
    QTimer retry_;
};

} // namespace qb::settings
