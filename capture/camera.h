#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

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

namespace qb::capture {

// What a camera needs from the program: passed in, never looked up.
struct CameraServices {
    dialogs::Prompter& prompter;
    const core::Clock& clock;
    registry::Store& store;
};

// One opened camera: its settings record, what of it capture uses, its capture
// schedule, the names of its files and its uploads. Its live view and action
// panel are views of it; it outlives both while either holds it.
class Camera : public QObject {
    Q_OBJECT
public:
    // The newest frame of the camera as it came (a JPEG); null when there is none.
    using FrameGrabber = std::function<std::shared_ptr<const media::Frame>()>;

    // What capture uses, set only when the user confirms a change: a check box
    // clicked, the watermark and text dialog confirmed. The record holds what the
    // panel last read and what is stored; the two differ on purpose, because a
    // stored "FTP Auto" or caption is shown at once but takes effect only then.
    struct EffectiveSettings {
        bool autoSave = false;
        bool autoFtp = false;
        bool viewAfterSave = false;
        settings::OverlaySettings overlay; // its caption cut at 300 characters
    };

    explicit Camera(const CameraServices& services, FtpUploader::SessionOpener openSession = {});
    ~Camera() override;

    // Takes the camera's stored settings into the record; the key is named after
    // the stream URL, with any password in it masked.
    void Open(const QString& address);
    const QString& StreamUrl() const { return streamUrl_; }

    settings::CameraSettings& Settings() { return settings_; }
    const settings::CameraSettings& Settings() const { return settings_; }
    void StoreSettings();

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

    // The capture scheduler: runs for each frame event of the camera's stream.
    void OnStreamTick();
    // Grabs, decorates and writes the current frame; false only when the grab
    // itself failed (no file, and the caller's handling ends).
    bool ComposeAndSave(const QString& path);
    void FtpUpload(const QString& localPath, const QString& remoteName, const ftp::Target& target);
    // "Save Current Image" and "FTP Last Saved Image".
    void SaveCurrentImage();
    void UploadLastSavedImage();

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

private:
    void RunScheduler();

    CameraServices services_;
    QString streamUrl_;
    settings::CameraSettings settings_;
    EffectiveSettings inEffect_;
    CaptureSchedule schedule_;
    QString lastSavedPath_;
    QString lastSavedName_;
    FtpUploader uploader_;
    FrameGrabber grabFrame_;
    FrameComposer composer_; // keeps the save's codecs and buffers from frame to frame
    QPointer<dialogs::Dialog> boxOwner_;
    bool inStreamTick_ = false;
    bool closed_ = false;
};

} // namespace qb::capture
