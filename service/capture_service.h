#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "capture/upload_threads.h"
#include "platform/core/clock.h"
#include "platform/daemon/instance_lock.h"
#include "platform/daemon/signal_events.h"
#include "platform/daemon/systemd_notifier.h"
#include "platform/ftp/passive_servers.h"
#include "platform/keyring/fallback_secret_store.h"
#include "platform/keyring/file_secrets.h"
#include "platform/keyring/keyring.h"
#include "platform/media/login_cache.h"
#include "service/camera_choice.h"
#include "settings/settings_keeper.h"

namespace qb::registry {
class Store;
}
namespace qb::capture {
class Camera;
}
namespace qb::retention {
class Ledger;
}

namespace qb::service {

// Where the service keeps what it reads and holds.
struct ServicePaths {
    QString store; // the settings database
    QString lock;  // held while the service runs

    // The program's own store, and $XDG_STATE_HOME/quillbeam/quillbeam-capture.lock.
    static ServicePaths Default();
};

// `quillbeam-capture --list`: prints what would run and why to standard
// output and answers the exit status (EX_CONFIG for a store that cannot be
// read). Takes no lock and makes no store.
int ListCameras(const ServicePaths& paths, const QStringList& addresses);

// The capture service: the cameras chosen from the store (ChooseCameras),
// started once the lock is held, told to the service manager, read again on
// SIGHUP and stopped on SIGTERM or SIGINT, within 5 s.
class CaptureService : public QObject {
    Q_OBJECT
public:
    CaptureService(ServicePaths paths, QStringList addresses, QObject* parent = nullptr);
    ~CaptureService() override;

    // Takes the lock, reads the store, starts each camera that runs and tells
    // the service manager it is ready. kExitOk when it runs (until finished),
    // otherwise the exit status, with the reason logged: EX_CONFIG when
    // another copy runs, the store cannot be read or no camera would run.
    int Start();

    // How long the cameras are given to stop before the service ends anyway.
    static constexpr int kStopLimitMs = 4000;

Q_SIGNALS:
    // The service has ended; the program exits with this status.
    void finished(int exitStatus);

private:
    void Stop(int signal);
    void Reload();
    void Finish(int exitStatus);
    QString StatusLine() const;
    // Logs what a camera does, once per change of it.
    void Tell(const ChosenCamera& camera, const QString& prefix);

    // Opens the camera with the program's services and starts its stream; it
    // saves and uploads on its own, kept by its case-folded key.
    void StartCamera(const ChosenCamera& camera);
    // A running camera takes the settings read again (interval, caption, FTP
    // fields: TakeEdits and ApplyOverlay) without dropping its stream.
    void ApplySettings(const ChosenCamera& camera);
    // A running camera ends: a save is never cut (saves run between events),
    // its upload is cancelled, and it is dropped.
    void StopCamera(const QString& key);
    // Every camera ends so; `stopped` runs once their upload threads have
    // ended (each cancelled one leaves at most its hidden dot-file).
    void StopCameras(std::function<void()> stopped);
    // Tells the service manager the status line again.
    void TellStatus();

    ServicePaths paths_;
    QStringList addresses_;
    std::optional<daemon::InstanceLock> lock_;
    std::unique_ptr<registry::Store> store_; // the cameras' store
    // The passwords: the desktop keyring where one answers, else the
    // secrets file and systemd's credentials.
    keyring::Keyring keyring_;
    keyring::FileSecrets files_;
    keyring::FallbackSecretStore secrets_{keyring_, files_};
    daemon::SignalEvents signals_;
    daemon::SystemdNotifier notifier_;
    // What every camera shares, as the windowed program's cameras do.
    core::SystemClock clock_;
    media::LoginCache logins_;
    ftp::PassiveServers passiveServers_;
    std::unique_ptr<settings::SettingsKeeper> keeper_;
    capture::UploadThreads uploadThreads_; // outlives the cameras
    std::unique_ptr<retention::Ledger> ledger_;
    std::map<QString, std::unique_ptr<capture::Camera>> cameras_; // by case-folded key
    QString lastSave_; // the newest "saved ..." of any camera, for the status line
    // The cameras considered, by case-folded key: what they were told to do.
    std::map<QString, ChosenCamera> known_;
    QStringList running_; // case-folded keys of the started cameras
    QTimer stopLimit_;
    bool stopping_ = false;
    bool finished_ = false;
};

} // namespace qb::service
