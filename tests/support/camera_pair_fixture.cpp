/*
 * Drives a live view and an action panel that share one camera, for tests. Open builds the camera
 * from the fixture's members, and the waiting methods then process events until its frame source
 * has counted enough frames. The login methods reach the prompt through the view's media control
 * and do nothing when there is none.
 */
#include "tests/support/camera_pair_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include "platform/mediaview/frame_view.h"
#include "platform/mediaview/login_prompt.h"
#include "platform/text/logfont.h"
#include "windows/settings_boxes.h"

namespace qb::test {

void WhenModal(QWidget* except, std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != except && modal->isVisible()) {
            // Stopped before action runs: action may process events, and a further tick would call
            // it again.
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start(10);
}

CameraPairFixture::CameraPairFixture() : store(std::make_unique<registry::Store>(StorePath())) {}

CameraPairFixture::~CameraPairFixture() {
    if (panel)
        panel->OnCancel();
    if (view)
        view->OnCancel();
    // Deferred deletions run here, while the store, clock and prompter members still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void CameraPairFixture::Open(const QString& address) {
    camera = std::make_shared<capture::Camera>(
        capture::CameraServices{clock, *store, keyring, &logins, nullptr, nullptr, uploadThreads});
    view = new windows::LiveViewWindow(windows::WindowServices{prompter}, camera, nullptr);
    // Made before the camera is opened, because camera->Open needs the panel's font.
    panel = new windows::CameraPanel(prompter, camera, nullptr);
    // As the main window's maker opens a pair.
    windows::TellSettingsNotRead(prompter,
                                 camera->Open(address, text::LogFontFromQFont(panel->font())));
    view->OpenStream();
    panel->OpenCamera();
    view->show();
    panel->show();
}

bool CameraPairFixture::WaitForFrames(int count, int timeoutMs) {
    return WaitUntil(
        [&] {
            // Counts from the source's start, not from this call, so frames already received
            // satisfy it.
            return camera->Source() && camera->Source()->FramesReceived() >= std::uint64_t(count);
        },
        timeoutMs);
}

void CameraPairFixture::LetFramesPass(int frames) {
    const media::FrameSource* source = camera ? camera->Source() : nullptr;
    if (!view || !source)
        return;
    // Relative to now: with 10 frames received and frames = 3, the wait ends at 13.
    const std::uint64_t target = source->FramesReceived() + frames;
    // The view is tested first, so source isn't read once the view is gone.
    WaitUntil([&] { return !view || source->FramesReceived() >= target; }, 5000);
    QCoreApplication::processEvents();
}

bool CameraPairFixture::LoginPromptOpen() const {
    return view && view->MediaControl()->LoginPromptOpen();
}

namespace {

mediaview::LoginPrompt* PromptOf(const windows::LiveViewWindow* view) {
    return view ? view->MediaControl()->findChild<mediaview::LoginPrompt*>(
                      QStringLiteral("loginPrompt"))
                : nullptr;
}

} // namespace

void CameraPairFixture::AnswerLogin(const QString& user, const QString& password) {
    if (mediaview::LoginPrompt* prompt = PromptOf(view)) {
        prompt->SetUser(user);
        prompt->SetPassword(password);
        prompt->accept();
    }
}

void CameraPairFixture::CancelLogin() {
    if (mediaview::LoginPrompt* prompt = PromptOf(view))
        prompt->reject();
}

} // namespace qb::test
