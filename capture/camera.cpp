/*
 * Runs one camera, turning the ticks of its stream into scheduled saves and uploads. Open loads
 * the settings and makes the frame source, so it comes before StartStream; Close sets closed_,
 * after which ticks save nothing. OnStreamTick asks the schedule, names the file, composes the
 * newest frame onto disk and then hands the written file to the uploader. All of this works from
 * settings_, into which the editor's values are read before a file is named or the settings are
 * stored. That read can let other events in, so the tick checks closed_ and the schedule again
 * after it.
 */
#include "capture/camera.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <unistd.h>

#include "capture/capture_log.h"
#include "capture/compose.h"
#include "capture/settings_editor.h"
#include "capture/stream_url.h"
#include "capture/time_conversions.h"
#include "platform/core/characters.h"
#include "platform/core/clock.h"
#include "platform/core/number_text.h"
#include "platform/core/outside_text.h"
#include "platform/media/planar_frame.h"
#include "platform/media/stream_address.h"
#include "platform/registry/registry_log.h"
#include "retention/camera_retention.h"
#include "retention/timelapse_job.h"
#include "settings/settings_keeper.h"
#include "settings/settings_store.h"

namespace qb::capture {
namespace {

// FTP logins that need no password.
bool AnonymousUser(const QString& user) {
    // Upload lets these users through with an empty password. Case is ignored, so "Anonymous"
    // counts too.
    return user.compare(QLatin1String("anonymous"), Qt::CaseInsensitive) == 0 ||
           user.compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0;
}

// An empty field means 0 and never reaches the parser.
std::int32_t IntervalFrom(const QString& text) {
    return text.isEmpty() ? 0 : core::ParseLeadingLong(text.toStdString());
}

// Why a file was not written, in the user's words where the file system's are obscure.
QString WhyNotWritten(const QString& path, const QString& writeError) {
    // The causes are tried from the outside in: no path, no folder, a name too long. If none fits,
    // the writer's own error is passed on.
    if (path.isEmpty())
        return QStringLiteral("no save folder is set");
    const QFileInfo file(path);
    const QString folder = file.path();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("the folder %1 does not exist").arg(folder);
    // pathconf gives -1 on an error or where there is no limit, so only a positive answer is
    // compared. The limit counts bytes, not characters: 200 letters of two bytes each make 400
    // bytes, too long where the limit is 255.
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
    : services_(services), secrets_(services.secretStore, services.logins, services.secretRetry),
      uploader_(std::move(openSession), services.passiveServers, services.uploadThreads) {
    connect(&uploader_, &FtpUploader::uploadFinished, this, &Camera::OnUploadFinished);
    connect(&uploader_, &FtpUploader::remoteDeletesFinished, this,
            [this](const retention::RemoteDeleteOutcome& outcome) {
                // Null until Open has run, and afterwards too when there is no ledger.
                if (retention_)
                    retention_->OnRemoteDeletes(outcome);
            });
    connect(&secrets_, &SecretKeeper::ftpPasswordFound, this, &Camera::TakeKeptFtpPassword);
    connect(&secrets_, &SecretKeeper::notKept, this, &Camera::TellNotKept);
    dayCheck_.setInterval(std::chrono::minutes(1));
    connect(&dayCheck_, &QTimer::timeout, this, &Camera::SummariseTheDay);
    // No frame comes by itself from such a source: the schedule looks at the
    // clock itself, as often as a shown single-picture camera sends one.
    scheduleClock_.setInterval(std::chrono::seconds(1));
    connect(&scheduleClock_, &QTimer::timeout, this, [this] {
        // The timer runs whatever the source is. Sources that send frames by themselves already
        // reach OnStreamTick through frameArrived, so they are left out here.
        if (source_ && source_->FramesOnRequest())
            OnStreamTick();
    });
}

Camera::~Camera() = default;

// Returns the text of a load error, if there was one; the camera is set up all the same, with
// whatever settings_ then holds.
std::optional<QString> Camera::Open(const QString& address, const text::LOGFONTA& fallbackFont) {
    streamUrl_ = StreamUrlFor(address);
    name_ = core::SafeText(core::MaskUrlPassword(address.isEmpty() ? streamUrl_ : address));
    addressRefused_ = WhyAddressRefused(address);
    settings_.cameraUrl = SettingsKey();
    std::optional<QString> storeError;
    settings::LoadHooks hooks;
    hooks.showError = [&storeError](const QString& text) { storeError = text; };
    // Settings stored when keys held the password as typed stay readable;
    // they are stored under the masked key from the next save on.
    if (streamUrl_ != settings_.cameraUrl &&
        !settings::CameraKeyExists(services_.store, settings_.cameraUrl) &&
        settings::CameraKeyExists(services_.store, streamUrl_)) {
        // Remembered so that StoreSettings can delete this entry once the settings are stored
        // under the masked key.
        keyInTheClear_ = streamUrl_;
        settings_.cameraUrl = streamUrl_;
    }
    settings::LoadSettings(services_.store, settings_, hooks);
    if (services_.keeper) {
        // A copy held by the keeper replaces what was just loaded. It is looked up under the same
        // key, which may still be the one in the clear.
        if (const settings::CameraSettings* kept = services_.keeper->Find(settings_.cameraUrl))
            settings_ = *kept;
    }
    // Only a face name that begins with a capital A to Z is kept: "Arial" stays, while "arial" or
    // an empty name gives way to the fallback font.
    const QString face = text::FaceName(settings_.overlay.captionFont);
    if (face.isEmpty() || face[0] < QChar('A') || face[0] > QChar('Z'))
        settings_.overlay.captionFont = fallbackFont;
    // Set again because the key in the clear, or the keeper's copy, may have taken its place
    // above; from here on the record goes by the masked key.
    settings_.cameraUrl = SettingsKey();
    uploader_.SetLogName(LogName());
    if (services_.ledger) {
        retention_ = std::make_unique<retention::CameraRetention>(
            *services_.ledger, services_.clock, SettingsKey(), name_);
        film_ = std::make_unique<retention::TimeLapseJob>(*services_.ledger, services_.clock,
                                                          SettingsKey(), name_);
        retention_->Enforce(settings_.retention);
    }
    source_ =
        std::make_unique<media::FrameSource>(streamUrl_, services_.logins, services_.makeReceiver);
    source_->SetLogName(name_);
    connect(source_.get(), &media::FrameSource::frameArrived, this, &Camera::OnStreamTick);
    // The result is dropped here; SummariseTheDay is what logs such a line.
    day_.LineIfTheDayEnded(services_.clock.Now(), settings_.saveFolder);
    dayCheck_.start();
    // Comes after the load because a password that is found goes into settings_, where loading
    // would overwrite it, and after source_ is made because it needs the parsed address.
    secrets_.Read(settings_.cameraUrl, source_->Address().hostPort);
    return storeError;
}

// The stream URL with its password masked, so that the password is not part of the key. The
// settings, the retention and the film all use this key.
QString Camera::SettingsKey() const {
    return core::MaskUrlPassword(streamUrl_);
}

// Works once: streamWanted_ stays set, so later calls do nothing, even after a refused address.
void Camera::StartStream() {
    if (!source_ || closed_ || streamWanted_)
        return;
    streamWanted_ = true;
    // A refused address starts neither the source nor scheduleClock_; its reason stays up as the
    // waiting notice.
    if (!addressRefused_.isEmpty()) {
        qCWarning(lcCapture).noquote()
            << LogName() + QStringLiteral(": not played: ") + addressRefused_;
        source_->SetWaitingNotice(addressRefused_);
        return;
    }
    scheduleClock_.start();
    if (secrets_.Known()) {
        source_->Start();
        return;
    }
    // The kept login goes into the program's logins first, so the camera is
    // not asked without it. The store answers within its own bound, and fails
    // then if it must.
    source_->SetWaitingNotice(QStringLiteral("Waiting for the keyring"));
    connect(
        &secrets_, &SecretKeeper::known, this,
        [this] {
            source_->SetWaitingNotice({});
            // The camera may have been closed while the keyring was being waited for.
            if (!closed_ && !source_->Started())
                source_->Start();
        },
        Qt::SingleShotConnection);
}

void Camera::TellNotKept() {
    qCInfo(lcCapture).noquote()
        << LogName() + QStringLiteral(": no keyring runs: its camera login and FTP password are "
                                      "not kept between runs");
    status_.notice = QStringLiteral("Passwords are not kept: no keyring runs (GNOME Keyring or "
                                    "KWallet; without a desktop, quillbeam-capture's secrets)");
    Q_EMIT statusChanged();
}

FtpUploader::Start Camera::Upload(const UploadJob& job) {
    const ftp::Target& login = job.target;
    const QString unknown = secrets_.WhyUnknown();
    // Holds back only an upload that could otherwise go: it has a server, a file name and a named
    // user, but the password is empty and the secrets can say why it is unknown.
    if (!unknown.isEmpty() && !login.server.isEmpty() && !job.remoteName.isEmpty() &&
        !login.user.isEmpty() && login.password.isEmpty() && !AnonymousUser(login.user)) {
        const QString why =
            QStringLiteral("the FTP password of %1 %2: type it in the panel, or give it where "
                           "passwords are kept")
                .arg(login.user, unknown);
        // exchange sets the flag while reading it, so the warning is logged once, while the status
        // below gets a new time at each attempt.
        if (!std::exchange(incompleteLoginLogged_, true))
            qCWarning(lcCapture).noquote() << LogName() + QStringLiteral(": no upload: ") + why;
        status_.upload = QStringLiteral("not uploaded %1: %2").arg(TimeOfDay(), why);
        Q_EMIT statusChanged();
        // As this is not Busy, OnStreamTick moves lastFtpTime, and the next attempt waits a full
        // upload interval instead of coming with the next save.
        return FtpUploader::Start::NothingToSend;
    }
    UploadJob sent = job;
    // Due deletes travel with an upload. They are fetched only while the uploader is idle, since a
    // busy one skips the job and they would not be sent.
    if (retention_ && !uploader_.Busy() && !job.remoteName.isEmpty() && !login.server.isEmpty())
        sent.deletes = retention_->DueRemoteDeletes(settings_.retention, login);
    return uploader_.FtpUpload(sent);
}

void Camera::TakeKeptFtpPassword(const QString& password) {
    // The kept password may arrive late; one that is already in the record wins.
    if (!settings_.ftp.password.isEmpty())
        return;
    settings_.ftp.password = password;
    Q_EMIT ftpPasswordFound(password);
}

// Takes over the editor's record except for the overlay, which ApplyOverlay sets. The limits are
// enforced again only if they changed, because this runs at each scheduled save that reads the
// editor.
void Camera::TakeEdits(const settings::CameraSettings& shown) {
    const settings::OverlaySettings overlay = settings_.overlay;
    const settings::RetentionSettings limits = settings_.retention;
    settings_ = shown;
    settings_.overlay = overlay;
    KeepTypedPasswords();
    if (retention_ && !(settings_.retention == limits))
        retention_->Enforce(settings_.retention);
}

// Moves passwords typed inside an address out of it, so that the record holds only the display
// form. The camera's login goes to secrets_; the FTP server's fills the password and user fields.
void Camera::KeepTypedPasswords() {
    const media::StreamAddress camera = media::ParseStreamAddress(settings_.cameraUrl);
    if (camera.hasLogin && !camera.password.isEmpty()) {
        settings_.cameraUrl = camera.displayUrl;
        secrets_.KeepTypedLogin(settings_.cameraUrl, media::Login{camera.user, camera.password});
    }
    const media::StreamAddress server = media::ParseStreamAddress(settings_.ftp.server);
    if (server.hasLogin && !server.password.isEmpty()) {
        settings_.ftp.server = server.displayUrl;
        // What stands in the separate fields wins; the address only fills those left empty.
        if (settings_.ftp.password.isEmpty())
            settings_.ftp.password = server.password;
        if (settings_.ftp.user.isEmpty())
            settings_.ftp.user = server.user;
    }
}

// Returns nullopt on success, otherwise the failure and whether to tell the user. With a keeper
// that choice is the keeper's; without one the user is always told.
std::optional<SettingsNotStored> Camera::StoreSettings() {
    std::optional<SettingsNotStored> notStored;
    if (services_.keeper) {
        const settings::SaveOutcome outcome = services_.keeper->Save(settings_);
        if (!outcome.Saved())
            notStored = SettingsNotStored{*outcome.failure, outcome.tellUser, outcome.message};
    } else if (const auto failure = settings::SaveSettings(services_.store, settings_)) {
        qCWarning(lcRegistry).noquote()
            << QStringLiteral("settings of %1 not saved in %2: %3")
                   .arg(settings_.cameraUrl, failure->file, failure->why);
        notStored = SettingsNotStored{*failure, true,
                                      QStringLiteral("The settings could not be saved in %1: %2.")
                                          .arg(failure->file, failure->why)};
    }
    // The old entry goes only after the new one is stored, so a failed store does not cost the
    // only copy, and never when both have the same key. If the deletion fails, keyInTheClear_
    // stays set and the next store tries again.
    if (!notStored && !keyInTheClear_.isEmpty() && keyInTheClear_ != settings_.cameraUrl &&
        settings::DeleteCameraKey(services_.store, keyInTheClear_)) {
        qCInfo(lcRegistry).noquote()
            << QStringLiteral("settings of %1 moved to a key without the password")
                   .arg(settings_.cameraUrl);
        keyInTheClear_.clear();
    }
    // Done even if the settings could not be stored, as the password is kept separately.
    secrets_.KeepFtpPassword(settings_.ftp.password);
    return notStored;
}

std::optional<SettingsNotStored> Camera::ReadAndKeepSettings() {
    if (closed_)
        return std::nullopt;
    // Without a keeper there is nothing to hold the record, so it is stored right away.
    if (!services_.keeper)
        return ReadAndStoreSettings();
    ReadEditor();
    if (closed_)
        return std::nullopt;
    services_.keeper->Keep(settings_);
    secrets_.KeepFtpPassword(settings_.ftp.password);
    return std::nullopt;
}

std::optional<SettingsNotStored> Camera::ReadAndStoreSettings() {
    if (closed_)
        return std::nullopt;
    ReadEditor();
    if (closed_) // its message let the editor close, which stored already
        return std::nullopt;
    return StoreSettings();
}

void Camera::ReadEditor() {
    // A read that shows a message lets further frame events in; they name
    // their files from the record as it stands rather than read again.
    if (!editor_ || readingEditor_)
        return;
    readingEditor_ = true;
    QPointer<Camera> self(this);
    const settings::CameraSettings shown = editor_->ShownSettings(settings_);
    // A message shown by the read can outlive the camera. Its members, readingEditor_ among them,
    // are then gone, so this test comes before the flag is reset.
    if (!self)
        return;
    readingEditor_ = false;
    if (!closed_)
        TakeEdits(shown);
}

void Camera::ApplyOverlay(const settings::OverlaySettings& overlay) {
    settings_.overlay = overlay;
}

std::int32_t Camera::SaveInterval() const {
    return IntervalFrom(settings_.saveSeconds);
}

std::int32_t Camera::FtpInterval() const {
    return IntervalFrom(settings_.ftpSeconds);
}

OutputName Camera::MakeOutputFileName() {
    ReadEditor();
    const std::optional<OutputName> name = MakeOutputName(settings_, services_.clock);
    // Without a new name the last path is returned with an empty bare name, and both remembered
    // values stay as they were.
    if (!name)
        return OutputName{lastSavedPath_, QString()};
    // Set when the name is made, before anything is written: SaveCurrentImage takes its path from
    // here.
    lastSavedPath_ = name->path;
    lastSavedName_ = name->bareName;
    return *name;
}

void Camera::OnStreamTick() {
    // The day's summary and the film come before the auto save test, so they also run for a camera
    // that does not save by itself.
    SummariseTheDay();
    if (film_ && !closed_)
        film_->Tick(settings_);
    if (!AutoSave() || closed_)
        return;
    std::int64_t now = services_.clock.Now();
    // The interval as it was before the editor is read: a newly typed one
    // takes effect from the next event on.
    const std::int32_t interval = SaveInterval();
    if (!schedule_.SaveDue(now, interval))
        return;

    if (!FreshFrameReady(now))
        return; // asked for; the tick that brings it saves

    QPointer<Camera> self(this);
    const OutputName name = MakeOutputFileName();
    if (!self)
        return;
    // A message of the editor may have been open: the camera may be closed, or
    // an event handled meanwhile may have saved already.
    now = services_.clock.Now();
    if (name.path.isEmpty() || closed_ || !schedule_.SaveDue(now, interval))
        return;
    const SaveResult saved = ComposeAndSave(name.path);
    if (saved == SaveResult::NoFrame)
        return; // no picture moves no timestamp: the next event tries again

    // Only a file just written is sent: after a failed save the folder may hold
    // an older file under the same name.
    if (saved == SaveResult::Saved && AutoFtp()) {
        now = services_.clock.Now();
        if (schedule_.UploadDue(now, FtpInterval())) {
            // One still running skips this upload (logged) without moving the
            // time, so the next save sends the newest image.
            const FtpUploader::Start start =
                Upload(UploadJob{name.path, name.bareName, settings_.ftp});
            if (start != FtpUploader::Start::Busy)
                schedule_.lastFtpTime = now;
        }
    }
    // Also reached after a failed write, which therefore waits a full interval before the next
    // try, unlike a missing picture.
    schedule_.lastSaveTime = now;
}

// True when the save may go on. A source that sends by itself is always ready; for one that must
// be asked, the first call requests a frame and later ticks wait for it. awaitedFrame_ holds the
// number waited for, 0 meaning none.
bool Camera::FreshFrameReady(std::int64_t now) {
    // How long an asked-for frame is waited for before the save goes on with
    // what there is (none from a camera that is away: that save fails).
    constexpr std::int64_t kLongestWaitSeconds = 20;
    if (!source_ || !source_->FramesOnRequest()) {
        awaitedFrame_ = 0;
        return true;
    }
    if (awaitedFrame_ == 0) {
        awaitedFrame_ = source_->RequestFrame();
        awaitedSince_ = now;
        // A request that returns 0 gives no number to wait for, so the save goes on at once.
        return awaitedFrame_ == 0;
    }
    const std::shared_ptr<const media::Frame> newest = source_->NewestFrame();
    // With frame 7 asked for at second 100, a newest frame 6 keeps the save waiting and frame 7 or
    // later releases it. Without one, second 120 still waits and 121 goes on. A clock set back to
    // before 100 ends the wait too, which could otherwise last very long.
    if ((newest && newest->sequence >= awaitedFrame_) ||
        now - awaitedSince_ > kLongestWaitSeconds || now < awaitedSince_) {
        awaitedFrame_ = 0;
        return true;
    }
    return false;
}

settings::OverlaySettings Camera::OverlayInEffect() const {
    settings::OverlaySettings overlay = settings_.overlay;
    overlay.captionText = core::FirstCharacters(overlay.captionText, settings::kMaxCaptionChars);
    return overlay;
}

// The caption is cut first and expanded afterwards, so the limit applies to the text as typed, not
// to the times put into it.
settings::OverlaySettings Camera::OverlayAtTheSave() const {
    settings::OverlaySettings overlay = OverlayInEffect();
    overlay.captionText = ExpandTimeConversions(overlay.captionText, services_.clock.Now());
    return overlay;
}

Camera::SaveResult Camera::ComposeAndSave(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    // Decoding the frame as the camera sent it is the grab: a frame that does
    // not decode is no picture.
    const std::shared_ptr<const media::Frame> frame = source_ ? source_->NewestFrame() : nullptr;
    if (!frame) {
        // An empty path is named as the cause first, since a picture alone would not help then.
        ReportNotSaved(path, path.isEmpty()
                                 ? WhyNotWritten(path, {})
                                 : QStringLiteral("no picture has come from the camera"));
        return SaveResult::NoFrame;
    }
    // Planes that are already decoded are used as they are; otherwise the composer works from the
    // JPEG.
    const ComposeResult result =
        frame->decoded
            ? composer_.ComposeAndSavePlanes(frame->decoded->planes, OverlayAtTheSave(), path)
            : composer_.ComposeAndSaveJpeg(frame->jpeg, OverlayAtTheSave(), path);
    if (result.Ok()) {
        const QFileInfo file(path);
        qCInfo(lcCapture).noquote()
            << LogName() + QStringLiteral(": saved") << path
            << QStringLiteral("(%1 bytes) in %2 ms").arg(file.size()).arg(timer.elapsed());
        status_.save = QStringLiteral("saved %1 %2").arg(TimeOfDay(), file.fileName());
        day_.Saved(file.size());
        status_.notice.clear(); // told until the camera is seen working
        if (retention_)
            retention_->OnSaved(path, settings_.retention);
        Q_EMIT statusChanged();
        return SaveResult::Saved;
    }
    ReportNotSaved(path, WhyNotWritten(path, result.error));
    // A frame that cannot be decoded counts as no picture, so the schedule does not move and the
    // next tick tries again.
    return result.status == ComposeStatus::BadFrame ? SaveResult::NoFrame : SaveResult::Failed;
}

void Camera::ReportNotSaved(const QString& path, const QString& why) {
    qCWarning(lcCapture).noquote()
        << LogName() + QStringLiteral(": not saved:") << path << "-" << why;
    day_.SaveFailed();
    status_.save = QStringLiteral("not saved %1: %2").arg(TimeOfDay(), why);
    Q_EMIT statusChanged();
}

void Camera::OnUploadFinished(const UploadOutcome& outcome) {
    // Only a successful upload is told to the retention, with the server, folder and name from the
    // outcome rather than from settings_, which may have changed since.
    if (outcome.Ok()) {
        day_.Uploaded();
        if (retention_)
            retention_->OnUploaded(outcome.server, outcome.folder, outcome.remoteName);
    } else {
        day_.UploadFailed();
    }
    status_.upload =
        outcome.Ok()
            ? QStringLiteral("uploaded %1").arg(TimeOfDay())
            : QStringLiteral("upload failed %1: %2").arg(TimeOfDay(), UploadFailureText(outcome));
    // Sent after status_ is set and before uploadFinished, so receivers of either signal find the
    // new text.
    Q_EMIT statusChanged();
    Q_EMIT uploadFinished(outcome);
}

// Local time from the camera's own clock service, the same one that the schedule uses.
QString Camera::TimeOfDay() const {
    return QDateTime::fromSecsSinceEpoch(services_.clock.Now())
        .toString(QStringLiteral("HH:mm:ss"));
}

QString Camera::LogName() const {
    return QStringLiteral("camera ") + name_;
}

// Called by ticks and by the minute timer, so a day is also summed up when no frames come.
void Camera::SummariseTheDay() {
    if (const auto line = day_.LineIfTheDayEnded(services_.clock.Now(), settings_.saveFolder))
        qCInfo(lcCapture).noquote() << LogName() + QStringLiteral(": ") + *line;
}

// Saves at once without asking the schedule, and leaves lastSaveTime alone, so the next scheduled
// save comes when it would have.
void Camera::SaveCurrentImage() {
    QPointer<Camera> self(this);
    MakeOutputFileName();
    if (!self || closed_)
        return;
    // No picture ends the handling: nothing to show.
    if (ComposeAndSave(lastSavedPath_) == SaveResult::NoFrame)
        return;
    if (ViewAfterSave() && !closed_)
        Q_EMIT savedImageToShow(lastSavedPath_);
}

// Unlike a scheduled upload, this one signals when another is still running, and it does not move
// lastFtpTime.
FtpUploader::Start Camera::UploadLastSavedImage() {
    if (closed_)
        return FtpUploader::Start::NothingToSend;
    const FtpUploader::Start start =
        Upload(UploadJob{lastSavedPath_, lastSavedName_, settings_.ftp});
    if (start == FtpUploader::Start::Busy)
        Q_EMIT uploadStillRunning();
    return start;
}

void Camera::Close() {
    if (closed_)
        return;
    // Set before anything is stopped, so that whatever runs during the steps below finds the
    // camera closed and a second call returns at once.
    closed_ = true;
    dayCheck_.stop();
    scheduleClock_.stop();
    film_.reset(); // a film being made stops at its next still
    secrets_.Stop();
    if (source_)
        source_->Stop();
    // Comes last: nothing of the camera is used after its receivers have run.
    Q_EMIT closeRequested();
}

} // namespace qb::capture
