#include "app/quillbeam_app.h"

#include "app/app_log.h"
#include "app/camera_windows.h"
#include "app/command_line.h"
#include "app/main_window.h"
#include "capture/upload_threads.h"
#include "platform/core/clock.h"
#include "platform/core/private_folder.h"
#include "platform/dialogs/qt_prompter.h"
#include "platform/dialogs/resources.h"
#include "platform/ftp/passive_servers.h"
#include "platform/keyring/keyring.h"
#include "platform/logging/activity_log.h"
#include "platform/media/login_cache.h"
#include "platform/registry/registry_path.h"
#include "platform/registry/store.h"
#include "retention/ledger.h"
#include "settings/settings_keeper.h"
#include "windows/settings_boxes.h"

namespace qb::app {

QuillbeamApp::QuillbeamApp(int& argc, char** argv) : QApplication(argc, argv) {}

QuillbeamApp::~QuillbeamApp() = default;

bool QuillbeamApp::InitInstance() {
    // The profile key the framework is given; the program keeps no settings of its own there.
    setOrganizationName(QStringLiteral("_Tarnwick_Applications"));
    setApplicationName(QStringLiteral("Quillbeam"));
    setApplicationVersion(QStringLiteral("1.0.0.1"));
    setWindowIcon(dialogs::LoadIconResource(dialogs::IDI_PROGRAM));
    setQuitOnLastWindowClosed(false);
    const QStringList addresses = AddressesFromCommandLine(*this);
    activityLog_ = std::make_unique<logging::ActivityLog>(logging::DefaultActivityLogPath());
    activityLog_->InstallMessageHandler();
    qCInfo(lcApp).noquote() << "Quillbeam" << applicationVersion() << "started";

    prompter_ = std::make_unique<dialogs::QtPrompter>();
    clock_ = std::make_unique<core::SystemClock>();
    logins_ = std::make_unique<media::LoginCache>();
    keyring_ = std::make_unique<keyring::Keyring>();
    store_ = std::make_unique<registry::Store>(registry::DefaultRegistryPath());
    keeper_ = std::make_unique<settings::SettingsKeeper>(*store_, core::StateFolder());
    passiveServers_ = std::make_unique<ftp::PassiveServers>();
    uploadThreads_ = std::make_unique<capture::UploadThreads>();
    ledger_ = std::make_unique<retention::Ledger>(retention::DefaultLedgerPath());
    cameras_ = std::make_unique<CameraWindows>(
        capture::CameraServices{*clock_, *store_, keyring_.get(), logins_.get(),
                                passiveServers_.get(), keeper_.get(), uploadThreads_.get(),
                                ledger_.get()},
        windows::WindowServices{*prompter_});
    auto mainWindow = std::make_unique<MainWindow>(*prompter_, cameras_.get());
    mainWindow->OpenAtStart(addresses);
    mainWindow->DoModal();
    mainWindow.reset();
    // The program ends without destructors: the passwords the panels stored
    // reach the keyring, what is queued goes to the log file now, and what a
    // thread still running logs later goes there at once.
    keyring_->Finish(std::chrono::seconds(5));
    // Every open camera's settings, within one bound; what the file still does
    // not take goes to a file quillbeam-reg imports, and the box says where.
    windows::TellSettingsNotWritten(*prompter_, keeper_->WriteAllWithin().message);
    activityLog_->Close();
    return false;
}

} // namespace qb::app
