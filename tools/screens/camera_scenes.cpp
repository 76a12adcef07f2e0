/*
 * Drives the real main window against a test camera process and photographs the windows that
 * result. Each scene starts its own camera, opens its address through OpenThroughMainWindow, waits
 * for the state worth showing, takes its pictures and ends with Close. Windows may vanish while a
 * scene waits, so they are held by QPointer and tested again before use. What can't be shown is
 * reported to Snapshots under the picture's name, and the run goes on.
 */
#include "tools/screens/camera_scenes.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>

#include "app/main_window.h"
#include "app/main_window_template.h"
#include "platform/dialogs/prompter.h"
#include "platform/dialogs/qt_prompter.h"
#include "platform/mediaview/frame_view.h"
#include "platform/mediaview/login_prompt.h"
#include "tests/support/camera_pair_fixture.h"
#include "tests/support/testcam_process.h"
#include "tests/support/wait_until.h"
#include "tools/screens/snapshot.h"
#include "windows/camera_panel.h"
#include "windows/image_viewer_window.h"
#include "windows/live_view_window.h"

namespace qb::screens {
namespace {

using test::WaitUntil;

// How long, in milliseconds, the first frames and the login prompt may take before the scene
// counts as failed.
constexpr int kWaitMs = 20000;

// QPointer turns null when its window is destroyed, so a pair stays valid to test after a wait or
// a close.
struct CameraPair {
    QPointer<windows::LiveViewWindow> view;
    QPointer<windows::CameraPanel> panel;
};

// Types the address into the main window and opens it; the pair is the two
// top-level windows that were not there before.
CameraPair OpenThroughMainWindow(app::MainWindow& mainWindow, const QString& address) {
    // Taken before the click, since windows left from elsewhere could be of the same types and
    // would otherwise be picked up as the new pair.
    const QList<QWidget*> before = QApplication::topLevelWidgets();
    mainWindow.SetDlgItemText(app::IDC_CAMURL, address);
    mainWindow.ClickButton(app::IDC_OPENCAMURL);
    // A pointer stays null when no such window exists by the time the click returns.
    // TakeLivePictures gives up then; TakeLoginPrompt lets its wait run out.
    CameraPair pair;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (before.contains(window))
            continue;
        if (auto* view = qobject_cast<windows::LiveViewWindow*>(window))
            pair.view = view;
        if (auto* panel = qobject_cast<windows::CameraPanel*>(window))
            pair.panel = panel;
    }
    return pair;
}

// Works on a half-open or empty pair too, so the failure paths can call it without checks.
void Close(const CameraPair& pair) {
    // Closing either window closes its partner.
    if (pair.panel)
        pair.panel->OnCancel();
    else if (pair.view)
        pair.view->OnCancel();
    // Carries out deferred deletions now instead of when the event loop next gets to them, so the
    // closed windows don't linger into the next scene.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Decoded frames alone are not enough: the status text must be empty too, as it would otherwise be
// in the picture. False once the view is gone.
bool PaintedFrames(const CameraPair& pair, std::uint64_t count) {
    if (!pair.view)
        return false;
    const mediaview::FrameView& control = *pair.view->MediaControl();
    return control.DisplayDecodes() >= count && control.StatusText().isEmpty();
}

void FillPanel(windows::CameraPanel& panel, const QString& saveFolder) {
    using namespace windows;
    const struct {
        int id;
        QString text;
    } fields[] = {
        {IDC_SAVESECONDS, QStringLiteral("60")},
        {IDC_SAVEFOLDER, saveFolder},
        {IDC_FILENAME, QStringLiteral("garage")},
        {IDC_FTPSERVER, QStringLiteral("localhost")},
        {IDC_FTPFOLDER, QStringLiteral("cameras/garage")},
        {IDC_FTPUSER, QStringLiteral("camera")},
        {IDC_FTPPASSWORD, QStringLiteral("Garage-Door-7")},
        {IDC_FTPSECONDS, QStringLiteral("300")},
    };
    for (const auto& field : fields)
        panel.SetDlgItemText(field.id, field.text);
    // Only unchecked boxes are clicked, because a click on a checked one would turn it off. An id
    // without a check box is skipped.
    for (int id : {IDC_SAVEAUTO, IDC_VIEWAFTERSAVING, IDC_APPENDTIME})
        if (auto* box = panel.Item<QCheckBox>(id); box && !box->isChecked())
            panel.ClickButton(id);
}

void TakeLivePictures(app::MainWindow& mainWindow, dialogs::ScriptedPrompter& prompter,
                      const QString& saveFolder, Snapshots& shots) {
    // Declared first, so the camera outlives every use of the windows below: each path closes the
    // pair before this object is destroyed.
    test::TestcamProcess camera;
    if (!camera.Start()) {
        shots.Fail(QStringLiteral("live-view"), camera.ErrorText());
        return;
    }
    const CameraPair pair = OpenThroughMainWindow(mainWindow, camera.Address());
    if (!pair.view || !pair.panel) {
        shots.Fail(QStringLiteral("live-view"), QStringLiteral("no camera windows opened"));
        Close(pair);
        return;
    }
    // Real frames on screen, not the control's black "connecting" face.
    if (!WaitUntil([&] { return PaintedFrames(pair, 3); }, kWaitMs) || !pair.panel) {
        shots.Fail(QStringLiteral("live-view"),
                   QStringLiteral("no frames were painted: ") +
                       (pair.view ? pair.view->MediaControl()->StatusText() : QString()));
        Close(pair);
        return;
    }
    FillPanel(*pair.panel, saveFolder);
    shots.Take(*pair.panel, QStringLiteral("action-panel"));

    pair.panel->ClickButton(windows::IDC_SAVECURRENT);
    if (windows::ImageViewerWindow* viewer = pair.view ? pair.view->ImageViewer() : nullptr)
        shots.Take(*viewer, QStringLiteral("image-viewer"));
    else
        shots.Fail(QStringLiteral("image-viewer"), QStringLiteral("no frame was saved and shown"));

    // Nothing answers FTP on this machine's port 21 (or not for this user): the
    // real failure box, with the client library's text, made as the program makes it.
    prompter.messages.clear();
    // The list was emptied just before, so whatever turns up in it from here on came after this
    // click and not from opening or saving.
    pair.panel->ClickButton(windows::IDC_FTPLASTSAVED);
    // The upload reports from its own thread; its box comes then.
    test::WaitUntil([&] { return !prompter.messages.isEmpty(); }, 20000);
    if (prompter.messages.isEmpty()) {
        shots.Fail(QStringLiteral("ftp-error"), QStringLiteral("the upload showed no box"));
    } else {
        // The scripted prompter only records the message, so there is no box on screen to
        // photograph; one is built from the recorded owner, text, caption and icon.
        const dialogs::ShownMessage& shown = prompter.messages.last();
        std::unique_ptr<QMessageBox> box =
            dialogs::MakeMessageBox(shown.owner, shown.text, shown.caption, shown.icon);
        shots.Take(*box, QStringLiteral("ftp-error"));
        box->hide();
    }
    // The live view once it has something to tell: the save and the failed upload.
    if (pair.view)
        shots.Take(*pair.view, QStringLiteral("live-view"));
    Close(pair);
}

void TakeLoginPrompt(app::MainWindow& mainWindow, Snapshots& shots) {
    test::TestcamProcess camera;
    // The camera is started with a user, a password and digest authentication, so that opening its
    // bare address brings up the login prompt.
    if (!camera.Start({QStringLiteral("--user"), QStringLiteral("viewer"),
                       QStringLiteral("--password"), QStringLiteral("Lens-42"),
                       QStringLiteral("--auth"), QStringLiteral("digest")})) {
        shots.Fail(QStringLiteral("camera-login"), camera.ErrorText());
        return;
    }
    const CameraPair pair = OpenThroughMainWindow(mainWindow, camera.Address());
    mediaview::LoginPrompt* prompt = nullptr;
    // The prompt is a child of the media control and appears some time after opening, so each try
    // looks it up afresh by object name. If the view goes away, prompt keeps its last value, null
    // until found.
    WaitUntil(
        [&] {
            if (pair.view)
                prompt = pair.view->MediaControl()->findChild<mediaview::LoginPrompt*>(
                    QStringLiteral("loginPrompt"));
            return prompt != nullptr;
        },
        kWaitMs);
    if (prompt) {
        // Only the user is filled in; the scene sends no login and closes the pair with the prompt
        // unanswered.
        prompt->SetUser(QStringLiteral("viewer"));
        shots.Take(*prompt, QStringLiteral("camera-login"));
    } else {
        shots.Fail(QStringLiteral("camera-login"), QStringLiteral("the camera asked for no login"));
    }
    Close(pair);
}

} // namespace

// The scenes run one after the other, each with its own camera, and a failure in the first doesn't
// keep the second from running. Only the first needs the prompter, for the upload's message, and
// the save folder.
void TakeCameraPictures(app::MainWindow& mainWindow, dialogs::ScriptedPrompter& prompter,
                        const QString& saveFolder, Snapshots& shots) {
    TakeLivePictures(mainWindow, prompter, saveFolder, shots);
    TakeLoginPrompt(mainWindow, shots);
}

} // namespace qb::screens
