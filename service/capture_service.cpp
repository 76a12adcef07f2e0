/*
 * Runs the chosen cameras as a service from start to exit. Start takes the lock, reads the store
 * and starts each camera that has work to do; after that, signals and camera events drive it.
 * Reload compares a fresh choice with the last one and starts, stops or updates cameras to match,
 * and Stop closes them and waits for their uploads. known_ holds the last choice, running_ the
 * cameras started and cameras_ the objects, matched by case-folded key, so a change to one must be
 * carried to the others. A started service ends through Finish, which reports once.
 */
#include "service/capture_service.h"

#include <csignal>
#include <cstdio>

#include <QCoreApplication>
#include <QFileInfo>

#include "capture/camera.h"
#include "platform/core/private_folder.h"
#include "platform/daemon/exit_status.h"
#include "platform/media/frame_source.h"
#include "platform/registry/registry_path.h"
#include "platform/registry/store.h"
#include "platform/text/logfont.h"
#include "retention/ledger.h"
#include "service/camera_list.h"
#include "service/service_log.h"

namespace qb::service {
namespace {

QString SignalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

// The store, or none when there is no file: nothing the service does makes one.
std::unique_ptr<registry::Store> OpenStore(const QString& path) {
    if (!QFileInfo::exists(path))
        return nullptr;
    return std::make_unique<registry::Store>(path);
}

void LogNotices(const CameraChoice& choice) {
    for (const QString& notice : choice.notices)
        qCWarning(lcService).noquote() << notice;
}

// The form in which keys are compared here, the same folding ChooseCameras uses to drop doubles,
// so that Door and door are one camera in both places.
QString Folded(const ChosenCamera& camera) {
    return camera.key.toCaseFolded();
}

// The caption font of a camera stored without one, as the windowed program's
// dialogs give it.
text::LOGFONTA FallbackCaptionFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(8);
    return text::LogFontFromQFont(font);
}

// How often the upload threads of stopped cameras are looked at.
constexpr int kStopPollMs = 20;

} // namespace

ServicePaths ServicePaths::Default() {
    return ServicePaths{registry::DefaultRegistryPath(),
                        core::StateFolder() + QStringLiteral("/quillbeam-capture.lock")};
}

// Takes no lock, so it does not contend with a running service for it. The list goes to stdout
// while notices and faults go to the log; a store fault prints no list and gives kExitConfig.
int ListCameras(const ServicePaths& paths, const QStringList& addresses) {
    const std::unique_ptr<registry::Store> store = OpenStore(paths.store);
    const CameraChoice choice = ChooseCameras(store.get(), addresses);
    LogNotices(choice);
    if (!choice.storeFault.isEmpty()) {
        qCCritical(lcService).noquote() << choice.storeFault;
        return daemon::kExitConfig;
    }
    std::fputs(ListText(choice).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return daemon::kExitOk;
}

CaptureService::CaptureService(ServicePaths paths, QStringList addresses, QObject* parent)
    : QObject(parent), paths_(std::move(paths)), addresses_(std::move(addresses)) {
    stopLimit_.setSingleShot(true);
    // Giving up the wait still ends with kExitOk, as the stop itself was asked for.
    connect(&stopLimit_, &QTimer::timeout, this, [this] {
        qCWarning(lcService) << "The cameras did not stop within" << kStopLimitMs
                             << "ms; the service ends without waiting longer";
        Finish(daemon::kExitOk);
    });
    connect(&signals_, &daemon::SignalEvents::terminationRequested, this, &CaptureService::Stop);
    connect(&signals_, &daemon::SignalEvents::reloadRequested, this, &CaptureService::Reload);
}

CaptureService::~CaptureService() = default;

// kExitOk means the cameras were started, not that the service is over; its end comes later
// through finished. Any other result means no camera was started.
int CaptureService::Start() {
    QString refusal;
    lock_ = daemon::InstanceLock::Acquire(paths_.lock, refusal);
    if (!lock_) {
        qCCritical(lcService).noquote() << "Not started:" << refusal;
        return daemon::kExitConfig;
    }
    // Only a stored camera can run: without a store nothing can, and none is made.
    store_ = OpenStore(paths_.store);
    if (!store_) {
        qCCritical(lcService).noquote()
            << QStringLiteral("Not started: no camera's settings are stored (%1 does not exist; "
                              "store them with quillbeam-reg import)")
                   .arg(paths_.store);
        return daemon::kExitConfig;
    }
    const CameraChoice choice = ChooseCameras(store_.get(), addresses_);
    LogNotices(choice);
    if (!choice.storeFault.isEmpty()) {
        qCCritical(lcService).noquote() << "Not started:" << choice.storeFault;
        return daemon::kExitConfig;
    }
    // Cameras that do nothing are remembered too, so that Reload can tell which have changed.
    for (const ChosenCamera& camera : choice.cameras) {
        Tell(camera, {});
        known_[Folded(camera)] = camera;
    }
    if (choice.Running() == 0) {
        qCCritical(lcService).noquote()
            << (choice.cameras.empty()
                    ? QStringLiteral("Not started: no camera's settings are stored in %1")
                          .arg(paths_.store)
                    : QStringLiteral("Not started: no camera has \"Auto Save\" or \"FTP Auto\" on "
                                     "(quillbeam-capture --list tells why)"));
        return daemon::kExitConfig;
    }
    // Both are made only once something is sure to run, and before StartCamera, which hands out
    // plain pointers to them.
    ledger_ = std::make_unique<retention::Ledger>(retention::DefaultLedgerPath());
    keeper_ = std::make_unique<settings::SettingsKeeper>(*store_, core::StateFolder());
    for (const ChosenCamera& camera : choice.cameras) {
        if (camera.Runs()) {
            StartCamera(camera);
            running_ += Folded(camera);
        }
    }
    qCInfo(lcService).noquote() << QStringLiteral("%1 %2 started: %3")
                                       .arg(QCoreApplication::applicationName(),
                                            QCoreApplication::applicationVersion(), StatusLine());
    notifier_.Ready(StatusLine());
    return daemon::kExitOk;
}

// The first signal starts an orderly stop; a second one ends the service without waiting for
// uploads.
void CaptureService::Stop(int signal) {
    if (stopping_) {
        qCWarning(lcService).noquote()
            << SignalName(signal) + QStringLiteral(" again: the service ends now");
        Finish(daemon::kExitOk);
        return;
    }
    // Set before anything is closed, as it makes Reload and TellStatus do nothing from here on.
    stopping_ = true;
    qCInfo(lcService).noquote()
        << QStringLiteral("%1: stopping; %2").arg(SignalName(signal), StatusLine());
    notifier_.Stopping();
    stopLimit_.start(kStopLimitMs);
    StopCameras([this] { Finish(daemon::kExitOk); });
}

// Brings the running cameras into line with the store without a restart. A store file that is gone
// is no fault: nothing counts as stored then, so the cameras stop.
void CaptureService::Reload() {
    if (stopping_)
        return;
    qCInfo(lcService).noquote() << "SIGHUP: the settings are read again from" << paths_.store;
    // A store the user replaced by another file is read as it is now.
    const std::unique_ptr<registry::Store> store = OpenStore(paths_.store);
    const CameraChoice choice = ChooseCameras(store.get(), addresses_);
    LogNotices(choice);
    if (!choice.storeFault.isEmpty()) {
        qCWarning(lcService).noquote()
            << choice.storeFault + QStringLiteral("; the cameras keep the settings they had");
        return;
    }
    std::map<QString, ChosenCamera> now;
    for (const ChosenCamera& camera : choice.cameras) {
        const QString folded = Folded(camera);
        const bool wasRunning = running_.contains(folded);
        const auto before = known_.find(folded);
        // Only a changed outcome is told. Going from every 10 s to every 30 s alters why and is
        // logged; a change that why does not mention is applied without a word.
        if (before == known_.end() || before->second.why != camera.why ||
            before->second.Runs() != camera.Runs())
            Tell(camera, QStringLiteral("now "));
        if (camera.Runs() && wasRunning) {
            ApplySettings(camera);
        } else if (camera.Runs()) {
            StartCamera(camera);
            running_ += folded;
        } else if (wasRunning) {
            StopCamera(camera.key);
            running_.removeAll(folded);
        }
        now[folded] = camera;
    }
    // Catches keys that vanished from the store. This can only happen without addresses, since a
    // camera given by address stays in the choice and, once unstored, was stopped above.
    for (const auto& [folded, camera] : known_) {
        if (now.count(folded) == 0 && running_.contains(folded)) {
            qCInfo(lcService).noquote()
                << camera.key + QStringLiteral(": its settings are gone; it stops");
            StopCamera(camera.key);
            running_.removeAll(folded);
        }
    }
    // Replaced last, because both loops above compare with the old choice.
    known_ = std::move(now);
    qCInfo(lcService).noquote() << QStringLiteral("Settings read again: ") + StatusLine();
    notifier_.Status(StatusLine());
}

// The stop limit, a second signal and the poll in StopCameras may each get here; only the first
// ends the service, so finished is emitted once.
void CaptureService::Finish(int exitStatus) {
    if (std::exchange(finished_, true))
        return;
    stopLimit_.stop();
    qCInfo(lcService) << "The service ends";
    Q_EMIT finished(exitStatus);
}

QString CaptureService::StatusLine() const {
    QString line = running_.size() == 1 ? QStringLiteral("1 camera running")
                                        : QStringLiteral("%1 cameras running").arg(running_.size());
    if (!lastSave_.isEmpty())
        line += QStringLiteral("; last ") + lastSave_;
    return line;
}

void CaptureService::TellStatus() {
    if (!stopping_)
        notifier_.Status(StatusLine());
}

void CaptureService::Tell(const ChosenCamera& camera, const QString& prefix) {
    qCInfo(lcService).noquote() << camera.key + QStringLiteral(": ") + prefix +
                                       (camera.Runs() ? QStringLiteral("runs: ")
                                                      : QStringLiteral("does nothing: ")) +
                                       camera.why;
}

// Needs store_, ledger_ and keeper_ to be set, which Start sees to. The camera is handed
// references to this object's members, so it must be gone before they are.
void CaptureService::StartCamera(const ChosenCamera& chosen) {
    capture::CameraServices services{clock_, *store_};
    services.secretStore = &secrets_;
    services.logins = &logins_;
    services.passiveServers = &passiveServers_;
    services.keeper = keeper_.get();
    services.uploadThreads = &uploadThreads_;
    services.ledger = ledger_.get();
    auto camera = std::make_unique<capture::Camera>(services);
    capture::Camera* opened = camera.get();
    if (const std::optional<QString> storeError =
            opened->Open(chosen.address, FallbackCaptionFont()))
        qCWarning(lcService).noquote()
            << QStringLiteral("%1: its settings could not all be read: %2")
                   .arg(opened->Name(), *storeError);
    // No one is there to ask for a login: the log says where to give it.
    connect(opened->Source(), &media::FrameSource::loginNeeded, this,
            [this, opened, key = chosen.key, told = false]() mutable {
                // told belongs to this one connection, so the hint appears once per start of the
                // camera however often a login is asked for.
                if (std::exchange(told, true))
                    return;
                qCWarning(lcService).noquote()
                    << QStringLiteral("%1: the camera wants a login; give it with "
                                      "\"quillbeam-reg secret set '%2' login\" or in systemd's "
                                      "credentials")
                           .arg(opened->Name(), key);
            });
    connect(opened, &capture::Camera::statusChanged, this, [this, opened] {
        // The save text counts as a success only with this prefix; other changes of status leave
        // the last save as it was.
        if (opened->Status().save.startsWith(QLatin1String("saved "))) {
            lastSave_ = opened->Name() + QLatin1Char(' ') + opened->Status().save;
            TellStatus();
        }
    });
    // Called after the connects, so that a signal sent while starting is not missed.
    opened->StartStream(); // a refused address says why in the log and plays nothing
    cameras_[chosen.key.toCaseFolded()] = std::move(camera);
}

void CaptureService::ApplySettings(const ChosenCamera& chosen) {
    const auto found = cameras_.find(chosen.key.toCaseFolded());
    if (found == cameras_.end())
        return;
    capture::Camera& camera = *found->second;
    // What the store holds now, but the password the camera was given.
    settings::CameraSettings now = chosen.settings;
    // The choice holds the settings key here, as Load set it; the camera keeps the URL it already
    // has.
    now.cameraUrl = camera.Settings().cameraUrl;
    // An empty password in the store does not wipe the one in use, while a stored one replaces it.
    if (now.ftp.password.isEmpty())
        now.ftp.password = camera.Settings().ftp.password;
    camera.TakeEdits(now);
    camera.ApplyOverlay(chosen.settings.overlay);
}

void CaptureService::StopCamera(const QString& key) {
    const auto found = cameras_.find(key.toCaseFolded());
    if (found == cameras_.end())
        return;
    found->second->Close();
    cameras_.erase(found); // its upload is cancelled and its thread handed over
}

// Returns before the uploads have ended; stopped is called later from the event loop, when no
// upload thread is left. Even with no uploads the first check comes only after kStopPollMs.
void CaptureService::StopCameras(std::function<void()> stopped) {
    for (auto& [key, camera] : cameras_)
        camera->Close();
    cameras_.clear();
    // The cancelled uploads end on their own; the service waits for them
    // within its stop limit, so none is cut off by the exit.
    auto* poll = new QTimer(this);
    poll->setInterval(kStopPollMs);
    connect(poll, &QTimer::timeout, this, [this, poll, stopped = std::move(stopped)] {
        if (uploadThreads_.Running() > 0)
            return;
        poll->stop();
        // deleteLater because this runs inside the timer's own signal: deleting it here would
        // destroy the lambda, and stopped with it, before the call below.
        poll->deleteLater();
        stopped();
    });
    poll->start();
}

} // namespace qb::service
