#pragma once
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "capture/camera.h"
#include "platform/core/clock.h"
#include "platform/dialogs/prompter.h"
#include "platform/media/login_cache.h"
#include "platform/registry/store.h"
#include "tests/support/wait_until.h"
#include "windows/camera_panel.h"
#include "windows/live_view_window.h"

namespace qb::keyring {
class SecretStore;
}
namespace qb::capture {
class UploadThreads;
}

namespace qb::test {

// Calls action once a modal window other than `except` is up (from a timer, so a
// test can answer a modal run it is about to start).
void WhenModal(QWidget* except, std::function<void(QWidget*)> action);

// One camera's live view and action panel, linked as the main window links
// them, over a settings store in a temporary folder, a set clock and scripted boxes.
class CameraPairFixture {
public:
    CameraPairFixture();
    ~CameraPairFixture();

    // Constructs, links, opens and shows a pair for the address.
    void Open(const QString& address);
    // Waits until the live view's control has received a frame.
    bool WaitForFrames(int count = 1, int timeoutMs = 10000);
    // Processes events until the control has raised a few more frame events.
    void LetFramesPass(int frames = 3);
    // The live view's login prompt: whether it is open, and answering it.
    bool LoginPromptOpen() const;
    void AnswerLogin(const QString& user, const QString& password);
    void CancelLogin();

    QString SaveFolder() const { return folder.path(); }
    QString StorePath() const { return storeFolder.filePath("registry.sqlite"); }

    QTemporaryDir folder;
    QTemporaryDir storeFolder;
    dialogs::ScriptedPrompter prompter;
    core::ManualClock clock{1000};
    media::LoginCache logins;
    std::unique_ptr<registry::Store> store;
    keyring::SecretStore* keyring = nullptr;         // set before Open to keep logins there
    capture::UploadThreads* uploadThreads = nullptr; // set before Open: closing never waits
    std::shared_ptr<capture::Camera> camera; // kept here too, so tests can look at it after closing
    QPointer<windows::LiveViewWindow> view;
    QPointer<windows::CameraPanel> panel;
};

} // namespace qb::test
