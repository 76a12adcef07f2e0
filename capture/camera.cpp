#include "capture/camera.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include "capture/capture_log.h"
#include "capture/compose.h"
#include "capture/stream_url.h"
#include "capture/time_conversions.h"
#include "platform/core/characters.h"
#include "platform/core/clock.h"
#include "platform/core/number_text.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/prompter.h"
#include "platform/keyring/keyring.h"
#include "platform/media/login_cache.h"
#include "platform/core/outside_text.h"
#include "platform/media/stream_address.h"
#include "platform/registry/registry_log.h"
#include "settings/settings_store.h"
#include "settings/unsaved_settings.h"

namespace qb::capture {
namespace {

std::int32_t IntervalFrom(const QString& text) {
    return text.isEmpty() ? 0 : core::ParseLeadingLong(text.toStdString());
}

// Why a file was not written, in the user's words where the file system's are obscure.
QString WhyNotWritten(const QString& path, const QString& writeError) {
    if (path.isEmpty())
        return QStringLiteral("no save folder is set");
    const QFileInfo file(path);
    const QString folder = file.path();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("the folder %1 does not exist").arg(folder);
    const long nameMax = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    const qsizetype nameBytes = QFile::encodeName(file.fileName()).size();
    if (nameMax > 0 && nameBytes > nameMax) {
        return QStringLiteral("the file name is %1 bytes long, more than the %2 the file system "
                              "allows")
            .arg(nameBytes)
            .arg(nameMax);
    }
    return writeError;
}

} // namespace

Camera::Camera(const CameraServices& services, SessionOpener openSession)
    : services_(services),
      uploader_(services.prompter, nullptr, std::move(openSession), services.passiveServers),
      secretsKnown_(services.keyring == nullptr) {
    connect(&uploader_, &FtpUploader::uploadFinished, this, &Camera::OnUploadFinished);
    if (services_.keyring && services_.logins)
        connect(services_.logins, &media::LoginCache::loginStored, this, &Camera::KeepLogin);
}

Camera::~Camera() = default;

void Camera::Open(const QString& address, const text::LOGFONTA& fallbackFont) {
    streamUrl_ = StreamUrlFor(address);
    settings_.cameraUrl = SettingsKey();
    settings::LoadHooks hooks;
    hooks.showError = [this](const QString& text) {
        services_.prompter.messageBox(nullptr, text, QStringLiteral("Error!"),
                                      dialogs::MessageIcon::None, dialogs::MessageButtons::Ok);
    };
    settings::LoadSettings(services_.store, settings_, hooks);
    if (services_.unsaved) {
        if (const settings::CameraSettings* kept = services_.unsaved->Find(settings_.cameraUrl))
            settings_ = *kept;
    }
    const QString face = text::FaceName(settings_.overlay.captionFont);
    if (face.isEmpty() || face[0] < QChar('A') || face[0] > QChar('Z'))
        settings_.overlay.captionFont = fallbackFont;
    settings_.cameraUrl = SettingsKey();
    uploader_.SetLogName(LogName());
    hostPort_ = media::ParseStreamAddress(streamUrl_).hostPort;
    ReadSecrets();

    // What the panel shows of the stored settings is in effect from the start.
    inEffect_.autoSave = settings_.autoSave != 0;
    inEffect_.autoFtp = settings_.autoFtp != 0;
    inEffect_.viewAfterSave = settings_.viewAfterSave != 0;
    ApplyOverlay(settings_.overlay);
}

QString Camera::SettingsKey() const {
    return core::MaskUrlPassword(streamUrl_);
}

void Camera::StoreSettings() {
    if (const auto failure = settings::SaveSettings(services_.store, settings_)) {
        qCWarning(lcRegistry).noquote()
            << QStringLiteral("settings of %1 not saved in %2: %3")
                   .arg(settings_.cameraUrl, failure->file, failure->why);
        const bool first = !services_.unsaved || services_.unsaved->Keep(settings_);
        if (first)
            services_.prompter.messageBox(
                nullptr,
                QStringLiteral("The settings could not be saved in %1: %2.\nThey are kept "
                               "until the program ends.")
                    .arg(failure->file, failure->why),
                QStringLiteral("Error!"), dialogs::MessageIcon::None, dialogs::MessageButtons::Ok);
    } else if (services_.unsaved) {
        services_.unsaved->Forget(settings_.cameraUrl);
    }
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

settings::OverlaySettings Camera::OverlayAtTheSave() const {
    settings::OverlaySettings overlay = inEffect_.overlay;
    overlay.captionText = ExpandTimeConversions(overlay.captionText, services_.clock.now());
    return overlay;
}

Camera::SaveResult Camera::ComposeAndSave(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    // Decoding the frame as the camera sent it is the grab: a frame that does
    // not decode is a failed grab.
    const std::shared_ptr<const media::Frame> frame = grabFrame_ ? grabFrame_() : nullptr;
    if (!frame) {
        ReportNotSaved(path, path.isEmpty()
                                 ? WhyNotWritten(path, {})
                                 : QStringLiteral("no picture has come from the camera"));
        return SaveResult::NoFrame;
    }
    const ComposeResult result =
        composer_.ComposeAndSaveJpeg(frame->jpeg, OverlayAtTheSave(), path);
    if (result.ok()) {
        const QFileInfo file(path);
        qCInfo(lcCapture).noquote()
            << LogName() + QStringLiteral(": saved") << path
            << QStringLiteral("(%1 bytes) in %2 ms").arg(file.size()).arg(timer.elapsed());
        status_.save = QStringLiteral("saved %1 %2").arg(TimeOfDay(), file.fileName());
        Q_EMIT statusChanged();
        return SaveResult::Saved;
    }
    ReportNotSaved(path, WhyNotWritten(path, result.error));
    return result.status == ComposeStatus::BadFrame ? SaveResult::NoFrame : SaveResult::Failed;
}

void Camera::ReportNotSaved(const QString& path, const QString& why) {
    qCWarning(lcCapture).noquote()
        << LogName() + QStringLiteral(": not saved:") << path << "-" << why;
    status_.save = QStringLiteral("not saved %1: %2").arg(TimeOfDay(), why);
    Q_EMIT statusChanged();
}

void Camera::OnUploadFinished(const UploadOutcome& outcome) {
    status_.upload =
        outcome.ok()
            ? QStringLiteral("uploaded %1").arg(TimeOfDay())
            : QStringLiteral("upload failed %1: %2").arg(TimeOfDay(), UploadFailureText(outcome));
    Q_EMIT statusChanged();
    Q_EMIT uploadFinished(outcome);
}

QString Camera::TimeOfDay() const {
    return QDateTime::fromSecsSinceEpoch(services_.clock.now())
        .toString(QStringLiteral("HH:mm:ss"));
}

QString Camera::LogName() const {
    return QStringLiteral("camera ") + settings_.cameraUrl;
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
