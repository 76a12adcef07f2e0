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
#include "platform/keyring/keyring.h"
#include "platform/media/login_cache.h"
#include "platform/media/stream_address.h"
#include "settings/settings_store.h"

namespace qb::capture {
namespace {

std::int32_t IntervalFrom(const QString& text) {
    return text.isEmpty() ? 0 : core::ParseLeadingLong(text.toStdString());
}

} // namespace

Camera::Camera(const CameraServices& services, SessionOpener openSession)
    : services_(services),
      uploader_(services.prompter, nullptr, std::move(openSession), services.passiveServers),
      secretsKnown_(services.keyring == nullptr) {
    connect(&uploader_, &FtpUploader::uploadFinished, this, &Camera::uploadFinished);
    if (services_.keyring && services_.logins)
        connect(services_.logins, &media::LoginCache::loginStored, this, &Camera::KeepLogin);
}

Camera::~Camera() = default;

void Camera::Open(const QString& address, const text::LOGFONTA& fallbackFont) {
    streamUrl_ = StreamUrlFor(address);
    settings_.cameraUrl = media::MaskUrlPassword(streamUrl_);
    settings::LoadHooks hooks;
    hooks.showError = [this](const QString& text) {
        services_.prompter.messageBox(nullptr, text, QStringLiteral("Error!"),
                                      dialogs::MessageIcon::None, dialogs::MessageButtons::Ok);
    };
    settings::LoadSettings(services_.store, settings_, hooks);
    const QString face = text::FaceName(settings_.overlay.captionFont);
    if (face.isEmpty() || face[0] < QChar('A') || face[0] > QChar('Z'))
        settings_.overlay.captionFont = fallbackFont;
    settings_.cameraUrl = media::MaskUrlPassword(streamUrl_);
    hostPort_ = media::ParseStreamAddress(streamUrl_).hostPort;
    ReadSecrets();

    // What the panel shows of the stored settings is in effect from the start.
    inEffect_.autoSave = settings_.autoSave != 0;
    inEffect_.autoFtp = settings_.autoFtp != 0;
    inEffect_.viewAfterSave = settings_.viewAfterSave != 0;
    ApplyOverlay(settings_.overlay);
}

void Camera::StoreSettings() {
    settings::SaveSettings(services_.store, settings_);
    KeepFtpPassword();
}

void Camera::ReadSecrets() {
    if (!services_.keyring)
        return;
    secretsKnown_ = false;
    QPointer<Camera> self(this);
    services_.keyring->Read(settings_.cameraUrl, [self](const keyring::ReadResult& result) {
        if (self)
            self->TakeSecrets(result.secrets);
    });
}

void Camera::TakeSecrets(const keyring::CameraSecrets& secrets) {
    if (secrets.login) {
        keptLogin_ = keyring::EncodeLogin(*secrets.login);
        // A login typed meanwhile, or one of another camera of the host, stays.
        if (services_.logins && !services_.logins->find(hostPort_))
            services_.logins->store(hostPort_,
                                    media::Login{secrets.login->user, secrets.login->password});
    }
    if (secrets.ftpPassword) {
        keptFtpPassword_ = *secrets.ftpPassword;
        if (settings_.ftp.password.isEmpty()) {
            settings_.ftp.password = *secrets.ftpPassword;
            Q_EMIT ftpPasswordFound(*secrets.ftpPassword);
        }
    }
    secretsKnown_ = true;
    Q_EMIT secretsKnown();
}

void Camera::KeepLogin(const QString& hostPort) {
    if (hostPort != hostPort_ || closed_ || !secretsKnown_)
        return;
    const std::optional<media::Login> login = services_.logins->find(hostPort);
    if (!login)
        return;
    const QString encoded = keyring::EncodeLogin(keyring::Login{login->user, login->password});
    if (encoded == keptLogin_)
        return;
    keptLogin_ = encoded;
    services_.keyring->Write(
        settings_.cameraUrl,
        keyring::CameraSecrets{keyring::Login{login->user, login->password}, std::nullopt});
}

void Camera::KeepFtpPassword() {
    const QString& password = settings_.ftp.password;
    if (!services_.keyring || password.isEmpty() || password == keptFtpPassword_)
        return;
    keptFtpPassword_ = password;
    services_.keyring->Write(settings_.cameraUrl, keyring::CameraSecrets{std::nullopt, password});
}

void Camera::ReadAndStoreSettings() {
    if (closed_)
        return;
    Q_EMIT settingsReadRequested();
    if (!closed_) // its box let the panel close, which stored already
        StoreSettings();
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
    // A read that shows a box lets further frame events in; they name their
    // files from the record as it stands rather than read again.
    if (!readingSettings_) {
        readingSettings_ = true;
        Q_EMIT settingsReadRequested();
        readingSettings_ = false;
    }
    const std::optional<OutputName> name = MakeOutputName(settings_, services_.clock);
    if (!name)
        return OutputName{lastSavedPath_, QString()};
    lastSavedPath_ = name->path;
    lastSavedName_ = name->bareName;
    return *name;
}

void Camera::OnStreamTick() {
    if (!inEffect_.autoSave || closed_)
        return;
    std::int64_t now = services_.clock.now();
    if (!schedule_.SaveDue(now, SaveInterval()))
        return;

    const OutputName name = MakeOutputFileName();
    // A box of the panel may have been open: the camera may be closed, or an
    // event handled meanwhile may have saved already.
    now = services_.clock.now();
    if (name.path.isEmpty() || closed_ || !schedule_.SaveDue(now, SaveInterval()))
        return;
    const SaveResult saved = ComposeAndSave(name.path);
    if (saved == SaveResult::NoFrame)
        return; // a failed grab moves no timestamp: the next event tries again

    // Only a file just written is sent: after a failed save the folder may hold
    // an older file under the same name.
    if (saved == SaveResult::Saved && inEffect_.autoFtp && !closed_) {
        now = services_.clock.now();
        if (schedule_.UploadDue(now, FtpInterval())) {
            // One still running skips this upload (logged) without moving the
            // time, so the next save sends the newest image.
            const bool wasBusy = uploader_.busy();
            uploader_.FtpUpload(UploadJob{name.path, name.bareName, settings_.ftp},
                                FtpUploader::WhenBusy::Skip);
            if (!wasBusy)
                schedule_.lastFtpTime = now;
        }
    }
    schedule_.lastSaveTime = now;
}

Camera::SaveResult Camera::ComposeAndSave(const QString& path) {
    // Decoding the frame as the camera sent it is the grab: a frame that does
    // not decode is a failed grab.
    const std::shared_ptr<const media::Frame> frame = grabFrame_ ? grabFrame_() : nullptr;
    if (!frame)
        return SaveResult::NoFrame;
    const ComposeResult result = composer_.ComposeAndSaveJpeg(frame->jpeg, inEffect_.overlay, path);
    if (result.ok())
        return SaveResult::Saved;
    const QString folder = QFileInfo(path).path();
    qCWarning(lcCapture).noquote()
        << "not saved:" << path << "-"
        << (path.isEmpty() ? QStringLiteral("no file name was made")
            : !QFileInfo(folder).isDir()
                ? QStringLiteral("the folder %1 does not exist").arg(folder)
                : result.error);
    return result.status == ComposeStatus::BadFrame ? SaveResult::NoFrame : SaveResult::Failed;
}

void Camera::SaveCurrentImage() {
    MakeOutputFileName();
    if (closed_)
        return;
    // A grab the control reports as failed ends the handling: nothing to show.
    if (ComposeAndSave(lastSavedPath_) == SaveResult::NoFrame)
        return;
    if (inEffect_.viewAfterSave && !closed_)
        Q_EMIT savedImageToShow(lastSavedPath_);
}

void Camera::UploadLastSavedImage() {
    if (closed_)
        return;
    uploader_.FtpUpload(UploadJob{lastSavedPath_, lastSavedName_, settings_.ftp},
                        FtpUploader::WhenBusy::ShowDuplicateBox);
}

void Camera::SetBoxOwner(dialogs::Dialog* window) {
    uploader_.SetOwner(window);
}

void Camera::Close() {
    if (closed_)
        return;
    closed_ = true;
    Q_EMIT closeRequested();
}

} // namespace qb::capture
