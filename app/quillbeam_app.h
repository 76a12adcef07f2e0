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
namespace qb::registry {
class Store;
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
    std::unique_ptr<dialogs::Prompter> prompter;
    std::unique_ptr<core::Clock> clock;
    std::unique_ptr<media::LoginCache> logins;
    std::unique_ptr<registry::Store> store;
    std::unique_ptr<CameraPairFactory> cameras;
};

} // namespace qb::app
