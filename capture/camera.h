#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QTimer>

#include "capture/activity_status.h"
#include "capture/capture_schedule.h"
#include "capture/compose.h"
#include "capture/day_summary.h"
#include "capture/ftp_uploader.h"
#include "capture/output_name.h"
#include "capture/secret_keeper.h"
#include "platform/media/frame_source.h"
#include "platform/media/rtsp_receiver.h"
#include "settings/camera_settings.h"
#include "settings/overlay_settings.h"
#include "settings/settings_store.h"

namespace qb::core {
class Clock;
}
namespace qb::registry {
class Store;
}
namespace qb::settings {
class SettingsKeeper;
}
namespace qb::keyring {
class SecretStore;
}
namespace qb::media {
class LoginCache;
}
namespace qb::retention {
class CameraRetention;
class Ledger;
class TimeLapseJob;
} // namespace qb::retention

namespace qb::capture {

class SettingsEditor;
class UploadThreads;

// What a camera needs from the program: passed in, never looked up.
struct CameraServices {
    const core::Clock& clock;
    registry::Store& store;
    // Where the camera's login and FTP password are kept between runs, the
    // desktop keyring (none: they are typed again after every start), and the
    // program's logins.
    keyring::SecretStore* secretStore = nullptr;
    media::LoginCache* logins = nullptr;
    // The program's record of FTP servers that need passive mode (none: each
    // upload starts active).
    ftp::PassiveServers* passiveServers = nullptr;
    // Saves settings, keeping and retrying a set that cannot be written now
    // (none: a failed save is told and the set is lost when the camera closes).
    settings::SettingsKeeper* keeper = nullptr;
    // Upload threads of closed cameras (none: closing waits for its upload to
    // stop).
    UploadThreads* uploadThreads = nullptr;
    // Every image the program saved and every name it uploaded (none: nothing
    // is ever deleted and no film made).
    retention::Ledger* ledger = nullptr;
    // Receives the camera's stream: RTSP, or motion JPEG (or single pictures)
    // over HTTP, by its address, unless told otherwise.
    media::ReceiverMaker makeReceiver = media::MakeCameraReceiver;
    // How long a secret store that failed (a locked keyring) is left before it
    // is asked again.
    std::chrono::milliseconds secretRetry{30'000};
};

// The camera's settings could not be stored.
struct SettingsNotStored {
    settings::SaveFailure failure;
    bool firstOfTheRun = false; // only the first is told to the user
    QString message;            // what the user is told: where, why, what becomes of them
};

// One opened camera: its settings, its stream, its capture schedule, the names
// of its files and its uploads. It runs with no window at all; its live view
// and action panel, when it has them, are views of it, and it outlives both
// while either holds it.
class Camera : public QObject {
    Q_OBJECT
public:
    explicit Camera(const CameraServices& services, SessionOpener openSession = {});
    ~Camera() override;

    // Takes the camera's stored settings; the key is named after the stream
    // URL, with any password in it masked. A stored caption font without an
    // upper-case face name becomes fallbackFont. Settings of this run that could
    // not be saved win over the stored ones. Answers why the store could not be
    // read, if it could not.
    std::optional<QString> Open(const QString& address, const text::LOGFONTA& fallbackFont);
    const QString& StreamUrl() const { return streamUrl_; }
    // The key its settings are stored under, as it was opened.
    QString SettingsKey() const;
    // How the log and status lines name it: the address it was opened with,
    // any password masked.
    const QString& Name() const { return name_; }
    // Plays the stream once the secret store has answered (the kept login is
    // then in the program's logins), so no prompt asks for what is kept.
    void StartStream();
    // Null until the camera is opened.
    media::FrameSource* Source() const { return source_.get(); }
    // Why its address cannot be asked (then its stream never starts and
    // nothing is sent); empty when it can.
    const QString& AddressRefused() const { return addressRefused_; }

    const settings::CameraSettings& Settings() const { return settings_; }
    // What the editor shows takes the place of the record's fields, all but the
    // overlay, which changes only through ApplyOverlay.
    void TakeEdits(const settings::CameraSettings& shown);
    // Asked for what it shows whenever a scheduled save names its file; none:
    // the record as it stands. The editor clears itself before it goes.
    void SetEditor(SettingsEditor* editor) { editor_ = editor; }
    // A failed save is logged and kept for the run; the answer says so.
    std::optional<SettingsNotStored> StoreSettings();
    // What the panel's own closing does, without closing: read what it shows, store.
    std::optional<SettingsNotStored> ReadAndStoreSettings();
    // At the end of the run: reads what the editor shows and hands the set to
    // the keeper, which writes every camera's at once (StoreSettings without one).
    std::optional<SettingsNotStored> ReadAndKeepSettings();

    // The three switches, as the record holds them.
    bool AutoSave() const { return settings_.autoSave != 0; }
    bool AutoFtp() const { return settings_.autoFtp != 0; }
    bool ViewAfterSave() const { return settings_.viewAfterSave != 0; }
    // The record keeps the overlay whole; frames are composed with it from now
    // on, with at most 300 characters of its caption.
    void ApplyOverlay(const settings::OverlaySettings& overlay);
    settings::OverlaySettings OverlayInEffect() const;

    // Seconds between scheduled saves and uploads, from the record as last read.
    std::int32_t SaveInterval() const;
    std::int32_t FtpInterval() const;
    // Reads what the editor shows, then names the next image file. With no
    // folder, no new name: the last path again and an empty bare name.
    OutputName MakeOutputFileName();
    const QString& LastSavedPath() const { return lastSavedPath_; }
    const QString& LastSavedName() const { return lastSavedName_; }
    const CaptureSchedule& Schedule() const { return schedule_; }

    // The capture scheduler: runs for each frame event of the camera's stream,
    // also while a message of its editor is open. Uploads run off this thread.
    void OnStreamTick();
    enum class SaveResult {
        NoFrame, // no picture to save: nothing written, the caller's handling ends
        Failed,  // the file could not be written (logged with why)
        Saved,
    };
    // Decorates and writes the newest frame.
    SaveResult ComposeAndSave(const QString& path);
    // "Save Current Image" and "FTP Last Saved Image".
    void SaveCurrentImage();
    FtpUploader::Start UploadLastSavedImage();
    bool UploadRunning() const { return uploader_.Busy(); }
    // The last save and upload, for the live view to show over the picture.
    const ActivityStatus& Status() const { return status_; }

    // Closing either window closes the camera: once, and both windows with it.
    // A closed camera plays, saves and uploads nothing more.
    void Close();
    bool IsClosed() const { return closed_; }

Q_SIGNALS:
    // A saved image for the viewer, when "View After Saving" is on.
    void savedImageToShow(const QString& path);
    void closeRequested();
    void uploadFinished(const qb::capture::UploadOutcome& outcome);
    // "FTP Last Saved Image" found this camera's previous upload still running.
    void uploadStillRunning();
    // Status() changed: a save or an upload ended, or a save failed.
    void statusChanged();
    // The FTP password came from the keyring: the editor shows it.
    void ftpPasswordFound(const QString& password);

private:
    void TakeKeptFtpPassword(const QString& password);
    // Passwords typed where addresses go are kept as passwords: the record
    // holds those addresses with the password masked.
    void KeepTypedPasswords();
    void TellNotKept();
    // Starts the upload unless its login is known to be incomplete: a user
    // whose password was not kept (said in the status and the log instead).
    FtpUploader::Start Upload(const UploadJob& job);
    void ReadEditor();
    void OnUploadFinished(const UploadOutcome& outcome);
    // Logs, and tells in the status, why a save wrote nothing.
    void ReportNotSaved(const QString& path, const QString& why);
    // The camera's clock as local time of day, as the status shows it.
    QString TimeOfDay() const;
    // "camera " and its name, as its log lines begin.
    QString LogName() const;
    // Once a day, one line of what the camera did the day before.
    void SummariseTheDay();
    // For a source that gives frames only when asked: asks when a save is
    // due, and answers whether the frame to save has come.
    bool FreshFrameReady(std::int64_t now);
    // The overlay to compose with now: its caption cut at 300 characters, its
    // time conversions replaced by the time now.
    settings::OverlaySettings OverlayAtTheSave() const;

    CameraServices services_;
    QString streamUrl_;
    QString name_;
    QString addressRefused_;
    DaySummary day_;
    QTimer dayCheck_;
    settings::CameraSettings settings_;
    SettingsEditor* editor_ = nullptr;
    CaptureSchedule schedule_;
    QString lastSavedPath_;
    QString lastSavedName_;
    ActivityStatus status_;
    SecretKeeper secrets_;
    FtpUploader uploader_;
    FrameComposer composer_; // keeps the save's codecs and buffers from frame to frame
    std::unique_ptr<retention::CameraRetention> retention_; // with a ledger
    std::unique_ptr<retention::TimeLapseJob> film_;
    bool readingEditor_ = false;
    bool streamWanted_ = false;
    // A frame asked for from a source that gives them only so: its sequence,
    // and when it was asked for.
    std::uint64_t awaitedFrame_ = 0;
    std::int64_t awaitedSince_ = 0;
    // The schedule's clock while frames come only when asked for.
    QTimer scheduleClock_;
    bool incompleteLoginLogged_ = false;
    // A key the camera's settings were stored under with its password in the
    // clear; they move under the masked key at the next save.
    QString keyInTheClear_;
    bool closed_ = false;
    std::unique_ptr<media::FrameSource> source_; // last: stopped first
};

} // namespace qb::capture
