#include "app/camapp.h"

#include "app/camera_pair.h"
#include "app/urldialog.h"
#include "platform/dialogs/qt_prompter.h"
#include "platform/dialogs/resources.h"

namespace qb::app {

camapp::camapp(int& argc, char** argv) : QApplication(argc, argv) {}

camapp::~camapp() = default;

bool camapp::InitInstance() {
    // The profile key the framework is given; the program keeps no settings of its own there.
    setOrganizationName(QStringLiteral("_Tarnwick_Applications"));
    setApplicationName(QStringLiteral("Quillbeam"));
    setApplicationVersion(QStringLiteral("1.0.0.1"));
    setWindowIcon(dialogs::LoadIconResource(128));
    setQuitOnLastWindowClosed(false);

    prompter = std::make_unique<dialogs::QtPrompter>();
    auto mainWindow = std::make_unique<urldialog>(*prompter, cameras.get());
    mainWindow->DoModal();
    mainWindow.reset();
    return false;
}

} // namespace qb::app
