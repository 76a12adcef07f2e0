#pragma once
#include <memory>

#include <QApplication>

namespace qb::core {
class Clock;
}
namespace qb::dialogs {
class Prompter;
}
namespace qb::media {
class LoginCache;
}
namespace qb::keyring {
class Keyring;
}
namespace qb::registry {
class Store;
}
namespace qb::settings {
class SettingsKeeper;
}
namespace qb::ftp {
class PassiveServers;
}
namespace qb::capture {
class UploadThreads;
}
namespace qb::retention {
class Ledger;
}

namespace qb::logging {
class ActivityLog;
}

namespace qb::app {

class CameraPairFactory;
class MainWindow;

// The application object: starts the program, runs the main window modally
// (every window of the program is served by that run) and ends when it closes.
class QuillbeamApp : public QApplication {
    Q_OBJECT
public:
    QuillbeamApp(int& argc, char** argv);
    ~QuillbeamApp() override;

    // Returns false: the program ends when the main window's run ends.
    bool InitInstance();

private:
    std::unique_ptr<logging::ActivityLog> activityLog_; // first: it outlives every thread that logs
    std::unique_ptr<dialogs::Prompter> prompter_;
    std::unique_ptr<core::Clock> clock_;
    std::unique_ptr<media::LoginCache> logins_;
    std::unique_ptr<keyring::Keyring> keyring_;
    std::unique_ptr<registry::Store> store_;
    std::unique_ptr<settings::SettingsKeeper> keeper_;
    std::unique_ptr<ftp::PassiveServers> passiveServers_;
    std::unique_ptr<capture::UploadThreads> uploadThreads_;
    std::unique_ptr<retention::Ledger> ledger_;
    std::unique_ptr<CameraPairFactory> cameras_;
};

} // namespace qb::app
