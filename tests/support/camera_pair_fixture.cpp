/*
 * Builds a live view and a camera panel around one shared camera, and runs the event loop until
 * enough frames have arrived. Open must come first, since the waits read the view's frame counter.
 * The windows are held by guarded pointers, so a window closed by a test reads as null here.
 */
#include "tests/support/camera_pair_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include "platform/media/mjpeg_player.h"

namespace qb::test {

void WhenModal(QWidget* except, std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != except && modal->isVisible()) {
            // Stopped before the action, which may run an event loop in which this timer would
            // fire again.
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
    // Carries out pending deletions now, while the store, clock and prompter still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void CameraPairFixture::Open(const QString& address) {
    camera = std::make_shared<capture::Camera>(
        capture::CameraServices{prompter, clock, *store, keyring, &logins});
    view = new windows::LiveViewWindow(windows::WindowServices{prompter, &logins}, camera, nullptr);
    panel = new windows::CameraPanel(prompter, camera, nullptr);
    view->OpenStream(address);
    panel->OpenCamera(address);
    view->show();
    panel->show();
}

bool CameraPairFixture::WaitForFrames(int count, int timeoutMs) {
    return WaitUntil(
        [&] { return view && view->MediaControl()->FramesReceived() >= std::uint64_t(count); },
        timeoutMs);
}

void CameraPairFixture::LetFramesPass(int frames) {
    if (!view)
        return;
    // Counted from the present total: at 40 frames, a request for 3 waits for 43.
    const std::uint64_t target = view->MediaControl()->FramesReceived() + frames;
    WaitUntil([&] { return !view || view->MediaControl()->FramesReceived() >= target; }, 5000);
    QCoreApplication::processEvents();
}

} // namespace qb::test
