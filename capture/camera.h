#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include "capture/activity_status.h"
#include "capture/capture_schedule.h"
#include "capture/compose.h"
#include "capture/ftp_uploader.h"
#include "capture/output_name.h"
#include "platform/media/stream_worker.h"
#include "settings/camera_settings.h"
#include "settings/overlay_settings.h"

namespace qb::core {
class Clock;
}
namespace qb::dialogs {
class Dialog;
class Prompter;
} // namespace qb::dialogs
namespace qb::registry {
class Store;
}
namespace qb::settings {
class UnsavedSettings;
}
namespace qb::keyring {
class Keyring;
struct CameraSecrets;
} // namespace qb::keyring
namespace qb::media {
class LoginCache;
}

namespace qb::capture {

// What a camera needs from the program: passed in, never looked up.
struct CameraServices {
    dialogs::Prompter& prompter;
    const core::Clock& clock;
    registry::Store& store;
    // The desktop keyring, where the camera's login and FTP password are kept
    // (none: they are typed again after every start), and the program's logins.
    keyring::Keyring* keyring = nullptr;
    media::LoginCache* logins = nullptr;
    // The program's record of FTP servers that need passive mode (none: each
    // upload starts active).
    ftp::PassiveServers* passiveServers = nullptr;
    // Settings whose save failed, kept for the run (none: each failure is boxed).
    settings::UnsavedSettings* unsaved = nullptr;
};

// One opened camera: its settings record, what of it capture uses, its capture
// schedule, the names of its files and its uploads. Its live view and action
// panel are views of it; it outlives both while either holds it.
class Camera : public QObject {
    Q_OBJECT
public:
    // The newest frame of the camera as it came (a JPEG); null when there is none.
    using FrameGrabber = std::function<std::shared_ptr<const media::Frame>()>;

    // What capture uses. It follows the record when the camera opens, when a
    // check box is clicked and when the watermark and text dialog is confirmed;
    // text typed into the panel meanwhile is neither in the record nor in effect
    // until the panel reads it. Frames are composed with at most 300 characters
    // of the caption, which the record keeps whole.
    struct EffectiveSettings {
        bool autoSave = false;
        bool autoFtp = false;
        bool viewAfterSave = false;
        settings::OverlaySettings overlay; // its caption cut at 300 characters
    };

    explicit Camera(const CameraServices& services, SessionOpener openSession = {});
    ~Camera() override;

    // Takes the camera's stored settings into the record and into effect; the
    // key is named after the stream URL, with any password in it masked. A
    // stored caption font without an upper-case face name becomes fallbackFont.
    // Settings of this run that could not be saved win over the stored ones.
    void Open(const QString& address, const text::LOGFONTA& fallbackFont);
    const QString& StreamUrl() const { return streamUrl_; }
    // The key its settings are stored under, as it was opened.
    QString SettingsKey() const;
    // The kept login and FTP password are in place (or there are none): the
    // live view starts its stream then, so no prompt asks for what is kept.
    bool SecretsKnown() const { return secretsKnown_; }

    settings::CameraSettings& Settings() { return settings_; }
    const settings::CameraSettings& Settings() const { return settings_; }
    // A failed save is logged and kept for the run; the first of the run is
    // also told in a box that says where and why.
    void StoreSettings();
    // What the panel's own closing does, without closing: read its controls, store.
    void ReadAndStoreSettings();

    const EffectiveSettings& InEffect() const { return inEffect_; }
    void SetAutoSave(bool on) { inEffect_.autoSave = on; }
    void SetAutoFtp(bool on) { inEffect_.autoFtp = on; }
    void SetViewAfterSave(bool on) { inEffect_.viewAfterSave = on; }
    // The record keeps the overlay whole; frames are composed with it from now on.
    void ApplyOverlay(const settings::OverlaySettings& overlay);

    // Seconds between scheduled saves and uploads, from the record as last read.
    std::int32_t SaveInterval() const;
    std::int32_t FtpInterval() const;
    // Asks the panel to read its controls, then names the next image file. With
    // no folder, no new name: the last path again and an empty bare name.
    OutputName MakeOutputFileName();
    const QString& LastSavedPath() const { return lastSavedPath_; }
    const QString& LastSavedName() const { return lastSavedName_; }
    const CaptureSchedule& Schedule() const { return schedule_; }

    // The capture scheduler: runs for each frame event of the camera's stream,
    // also while a box of the camera is open. Uploads run off this thread.
    void OnStreamTick();
    enum class SaveResult {
        NoFrame, // the grab failed: nothing written, the caller's handling ends
        Failed,  // the file could not be written (logged with why)
        Saved,
    };
    // Grabs, decorates and writes the current frame.
    SaveResult ComposeAndSave(const QString& path);
    // "Save Current Image" and "FTP Last Saved Image".
    void SaveCurrentImage();
    void UploadLastSavedImage();
    bool UploadRunning() const { return uploader_.busy(); }
    // The last save and upload, for the live view to show over the picture.
    const ActivityStatus& Status() const { return status_; }

    void SetFrameGrabber(FrameGrabber grab) { grabFrame_ = std::move(grab); }
    // The window that owns the upload boxes; kept alive while one is open.
    void SetBoxOwner(dialogs::Dialog* window);

    // Closing either window closes the camera: once, and both windows with it.
    void Close();
    bool IsClosed() const { return closed_; }

Q_SIGNALS:
    // The panel reads its controls into the record (it may show a box).
    void settingsReadRequested();
    // A saved image for the viewer, when "View After Saving" is in effect.
    void savedImageToShow(const QString& path);
    void closeRequested();
    void uploadFinished(const qb::capture::UploadOutcome& outcome);
    // Status() changed: a save or an upload ended, or a save failed.
    void statusChanged();
    void secretsKnown();
    // The FTP password came from the keyring: the panel shows it.
    void ftpPasswordFound(const QString& password);

private:
    void ReadSecrets();
    void TakeSecrets(const keyring::CameraSecrets& secrets);
    void KeepLogin(const QString& hostPort);
    void KeepFtpPassword();
    void OnUploadFinished(const UploadOutcome& outcome);
    // Logs, and tells in the status, why a save wrote nothing.
    void ReportNotSaved(const QString& path, const QString& why);
    // The camera's clock as local time of day, as the status shows it.
    QString TimeOfDay() const;
    // The camera as its log lines name it: the stream URL, any password masked.
    QString LogName() const;
    // What is in effect, its caption's time conversions replaced by the time now.
    settings::OverlaySettings OverlayAtTheSave() const;

    CameraServices services_;
    QString streamUrl_;
    settings::CameraSettings settings_;
    EffectiveSettings inEffect_;
    CaptureSchedule schedule_;
    QString lastSavedPath_;
    QString lastSavedName_;
    ActivityStatus status_;
    FtpUploader uploader_;
    FrameGrabber grabFrame_;
    FrameComposer composer_; // keeps the save's codecs and buffers from frame to frame
    bool readingSettings_ = false;
    bool secretsKnown_;
    QString hostPort_;  // the stream's "host:port", as logins are cached
    QString keptLogin_; // what the keyring holds, so it is written only when changed
    QString keptFtpPassword_;
    bool closed_ = false;
};

} // namespace qb::capture
