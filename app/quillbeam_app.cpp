#include "app/quillbeam_app.h"

#include "app/camera_windows.h"
#include "app/main_window.h"
#include "platform/core/clock.h"
#include "platform/dialogs/qt_prompter.h"
#include "platform/dialogs/resources.h"
#include "platform/media/login_cache.h"
#include "platform/registry/registry_path.h"
#include "platform/registry/store.h"

namespace qb::app {

QuillbeamApp::QuillbeamApp(int& argc, char** argv) : QApplication(argc, argv) {}

QuillbeamApp::~QuillbeamApp() = default;

bool QuillbeamApp::InitInstance() {
    // The profile key the framework is given; the program keeps no settings of its own there.
    setOrganizationName(QStringLiteral("_Tarnwick_Applications"));
    setApplicationName(QStringLiteral("Quillbeam"));
    setApplicationVersion(QStringLiteral("1.0.0.1"));
    setWindowIcon(dialogs::LoadIconResource(128));
    setQuitOnLastWindowClosed(false);

    prompter = std::make_unique<dialogs::QtPrompter>();
    clock = std::make_unique<core::SystemClock>();
    logins = std::make_unique<media::LoginCache>();
    store = std::make_unique<registry::Store>(registry::DefaultRegistryPath());
    cameras = std::make_unique<CameraWindows>(capture::CameraServices{*prompter, *clock, *store},
                                              windows::WindowServices{*prompter, logins.get()});
    auto mainWindow = std::make_unique<MainWindow>(*prompter, cameras.get());
    mainWindow->DoModal();
    mainWindow.reset();
    return false;
}

} // namespace qb::app
