#include "capture/camera.h"

#include <QFileInfo>

#include "capture/capture_log.h"
#include "capture/compose.h"
#include "capture/stream_url.h"
#include "platform/core/characters.h"
#include "platform/core/clock.h"
#include "platform/core/number_text.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/prompter.h"
#include "platform/media/stream_address.h"
#include "settings/settings_store.h"

namespace qb::capture {
namespace {

std::int32_t IntervalFrom(const QString& text) {
    return text.isEmpty() ? 0 : core::ParseLeadingLong(text.toStdString());
}

} // namespace

Camera::Camera(const CameraServices& services, FtpUploader::SessionOpener openSession)
    : services_(services), uploader_(services.prompter, nullptr, std::move(openSession)) {}

Camera::~Camera() = default;

void Camera::Open(const QString& address) {
    streamUrl_ = StreamUrlFor(address);
    settings_.cameraUrl = media::MaskUrlPassword(streamUrl_);
    settings::LoadHooks hooks;
    hooks.turnOnViewSwitch = [this] { inEffect_.viewAfterSave = true; };
    hooks.turnOnSaveSwitch = [this] { inEffect_.autoSave = true; };
    hooks.showError = [this](const QString& text) {
        services_.prompter.messageBox(nullptr, text, QStringLiteral("Error!"),
                                      dialogs::MessageIcon::None, dialogs::MessageButtons::Ok);
    };
    settings::LoadSettings(services_.store, settings_, hooks);
}

void Camera::StoreSettings() {
    settings::SaveSettings(services_.store, settings_);
}

void Camera::ApplyOverlay(const settings::OverlaySettings& overlay) {
    settings_.overlay = overlay;
    inEffect_.overlay = overlay;
    inEffect_.overlay.captionText =
        core::FirstCharacters(overlay.captionText, settings::kMaxCaptionChars);
}

std::int32_t Camera::SaveInterval() const {
    return IntervalFrom(settings_.saveSeconds);
}

std::int32_t Camera::FtpInterval() const {
    return IntervalFrom(settings_.ftpSeconds);
}

OutputName Camera::MakeOutputFileName() {
    Q_EMIT settingsReadRequested();
    const std::optional<OutputName> name = MakeOutputName(settings_, services_.clock);
    if (!name)
        return OutputName{lastSavedPath_, QString()};
    lastSavedPath_ = name->path;
    lastSavedName_ = name->bareName;
    return *name;
}

void Camera::OnStreamTick() {
    // A box opened by an earlier run keeps delivering events; runs do not nest.
    if (inStreamTick_)
        return;
    inStreamTick_ = true;
    RunScheduler();
    inStreamTick_ = false;
}

void Camera::RunScheduler() {
    if (!inEffect_.autoSave || closed_)
        return;
    std::int64_t now = services_.clock.now();
    if (!schedule_.SaveDue(now, SaveInterval()))
        return;

    const OutputName name = MakeOutputFileName();
    if (name.path.isEmpty())
        return;
    if (!ComposeAndSave(name.path))
        return; // a failed grab moves no timestamp: the next event tries again

    // The camera may have been closed while a box of its panel was open.
    if (inEffect_.autoFtp && !closed_) {
        now = services_.clock.now();
        if (schedule_.UploadDue(now, FtpInterval())) {
            FtpUpload(name.path, name.bareName, settings_.ftp);
            schedule_.lastFtpTime = now;
        }
    }
    schedule_.lastSaveTime = now;
}

bool Camera::ComposeAndSave(const QString& path) {
    // Decoding the frame as the camera sent it is the grab: a frame that does
    // not decode is a failed grab.
    const std::shared_ptr<const media::Frame> frame = grabFrame_ ? grabFrame_() : nullptr;
    if (!frame)
        return false;
    const ComposeResult result = composer_.ComposeAndSaveJpeg(frame->jpeg, inEffect_.overlay, path);
    if (!result.ok()) {
        const QString folder = QFileInfo(path).path();
        qCWarning(lcCapture).noquote()
            << "not saved:" << path << "-"
            << (path.isEmpty() ? QStringLiteral("no file name was made")
                : !QFileInfo(folder).isDir()
                    ? QStringLiteral("the folder %1 does not exist").arg(folder)
                    : result.error);
    }
    return result.status != ComposeStatus::BadFrame;
}

void Camera::FtpUpload(const QString& localPath, const QString& remoteName,
                       const ftp::Target& target) {
    // Its boxes let the user close the owner meanwhile: it must outlive them.
    std::optional<dialogs::Dialog::HandlerScope> keepOwner;
    if (boxOwner_)
        keepOwner.emplace(*boxOwner_);
    uploader_.FtpUpload(localPath, remoteName, target);
}

void Camera::SaveCurrentImage() {
    MakeOutputFileName();
    if (closed_)
        return;
    // A grab the control reports as failed ends the handling: nothing to show.
    if (!ComposeAndSave(lastSavedPath_))
        return;
    if (inEffect_.viewAfterSave && !closed_)
        Q_EMIT savedImageToShow(lastSavedPath_);
}

void Camera::UploadLastSavedImage() {
    if (closed_)
        return;
    FtpUpload(lastSavedPath_, lastSavedName_, settings_.ftp);
}

void Camera::SetBoxOwner(dialogs::Dialog* window) {
    boxOwner_ = window;
    uploader_.SetOwner(window);
}

void Camera::Close() {
    if (closed_)
        return;
    closed_ = true;
    Q_EMIT closeRequested();
}

} // namespace qb::capture
