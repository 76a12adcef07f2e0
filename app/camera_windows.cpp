/*
 * Creates a camera with its live view and panel, places the two windows and finds cameras that are
 * already open. Construct makes the three objects and returns a Pair, whose Open loads the
 * settings before starting the windows and whose Show places them before they appear.
 * CameraWindows keeps only weak references in open_, which serve to raise an open camera, to keep
 * new views off existing ones and to store settings at the end.
 */
#include "app/camera_windows.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/window_placement.h"
#include "capture/stream_url.h"
#include "platform/text/logfont.h"
#include "windows/camera_panel.h"
#include "windows/live_view_window.h"
#include "windows/settings_boxes.h"

namespace qb::app {
namespace {

// Holds the camera strongly, so it stays alive while the pair opens it even if both windows go
// away.
class Pair final : public CameraPair {
public:
    Pair(const CameraWindows& windows, std::shared_ptr<capture::Camera> camera,
         windows::LiveViewWindow* view, windows::CameraPanel* panel, QWidget* near)
        : windows_(windows), camera_(std::move(camera)), view_(view), panel_(panel), near_(near) {}
    void Open(const QString& address) override {
        // A camera without a stored caption font gets the panel's own.
        const text::LOGFONTA fallbackFont =
            text::LogFontFromQFont(panel_ ? panel_->font() : QFont());
        // The camera is opened before either window starts on it, as both share this one object.
        const std::optional<QString> storeError = camera_->Open(address, fallbackFont);
        // The box's event loop lets the user close the windows meanwhile.
        windows::TellSettingsNotRead(windows_.WindowServices().prompter, storeError);
        if (view_ && !view_->IsWindowDestroyed())
            view_->OpenStream();
        if (panel_ && !panel_->IsWindowDestroyed())
            panel_->OpenCamera();
    }
    void Show() override {
        // Placed while still hidden, so the windows do not appear somewhere else first; if either
        // is gone, there is no pair to place.
        if (view_ && panel_)
            windows_.Place(*view_, *panel_, near_);
        if (view_)
            view_->show();
        if (panel_)
            panel_->show();
    }

private:
    // A reference: the pair must not outlive the CameraWindows that constructed it.
    const CameraWindows& windows_;
    std::shared_ptr<capture::Camera> camera_;
    // Guarded: a box shown while opening could let the user close them.
    QPointer<windows::LiveViewWindow> view_;
    QPointer<windows::CameraPanel> panel_;
    QPointer<QWidget> near_;
};

// False for a null pointer too, which is what a QPointer gives once its window is deleted.
bool IsOpen(const dialogs::Dialog* window) {
    return window && !window->IsWindowDestroyed();
}

void BringToFront(dialogs::Dialog& window) {
    // show() alone would leave a minimized window minimized.
    if (window.isMinimized())
        window.showNormal();
    else
        window.show();
    window.raise();
    window.activateWindow();
}

// What the window manager adds around a window, as it does around `shown`.
QMargins FrameMargins(const QWidget* shown) {
    // Without a visible window to measure, the frame counts as nothing.
    if (!shown || !shown->isVisible())
        return {};
    const QRect frame = shown->frameGeometry();
    const QRect inner = shown->geometry();
    // With the frame's left edge at 100 and the inner one at 104, the left margin is 4. QRect's
    // right() and bottom() are one short of the true edge, but on both rectangles, so the
    // differences come out right.
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                    frame.right() - inner.right(), frame.bottom() - inner.bottom());
}

// The window itself is not shown yet and has no frame to measure, hence margins taken from another
// window.
QSize FrameSize(const QWidget& window, const QMargins& margins) {
    return window.size().grownBy(margins);
}

} // namespace

QRect ScreenAreaNear(const QWidget* near) {
    // The primary screen stands in when there is no window; with no screen at all the area is an
    // empty rectangle.
    const QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

CameraWindows::CameraWindows(const capture::CameraServices& camera,
                             const windows::WindowServices& windows, AvailableArea area)
    : cameraServices_(camera), windowServices_(windows), area_(std::move(area)) {}

std::unique_ptr<CameraPair> CameraWindows::Construct(QWidget* parent) {
    // Both windows own themselves and share the camera: it goes with the last of them.
    auto camera = std::make_shared<capture::Camera>(cameraServices_);
    auto* view = new windows::LiveViewWindow(windowServices_, camera, parent);
    auto* panel = new windows::CameraPanel(windowServices_.prompter, camera, parent);
    // Pruned before each addition, so closed cameras do not pile up in the list.
    ForgetClosed();
    open_.push_back(OpenedCamera{camera, view, panel});
    return std::make_unique<Pair>(*this, camera, view, panel, parent);
}

bool CameraWindows::ShowOpenCamera(const QString& address) {
    ForgetClosed();
    // Stored keys compare by their case folding.
    const QString key = capture::SettingsKeyFor(address).toCaseFolded();
    for (const OpenedCamera& open : open_) {
        const auto camera = open.camera.lock();
        // A camera can still be held by someone after it has closed, so a successful lock alone
        // does not mean it is open.
        if (!camera || camera->IsClosed() || camera->SettingsKey().toCaseFolded() != key)
            continue;
        // Either window may be gone while the camera is open; the one that remains is raised.
        if (IsOpen(open.view))
            BringToFront(*open.view);
        if (IsOpen(open.panel))
            BringToFront(*open.panel);
        return true;
    }
    return false;
}

void CameraWindows::Place(windows::LiveViewWindow& view, windows::CameraPanel& panel,
                          const QWidget* near) const {
    QList<QPoint> taken;
    // The view being placed is in open_ since Construct and must not count as an obstacle to
    // itself.
    for (const OpenedCamera& open : open_)
        if (IsOpen(open.view) && open.view != &view)
            taken.append(open.view->pos());
    const QMargins margins = FrameMargins(near);
    const PairPlacement placement =
        PlacePair(area_(near), FrameSize(view, margins), FrameSize(panel, margins), taken);
    // A window's position is that of its frame.
    view.move(placement.view);
    // Both sizes handed to PlacePair included the frame, so its positions fit move() without
    // correction.
    panel.move(placement.panel);
}

void CameraWindows::StoreOpenCameras() {
    // A panel's box may close cameras meanwhile: work on a copy.
    const auto open = open_;
    // The locked pointer keeps the camera alive until its box is answered.
    for (const OpenedCamera& known : open)
        if (const auto camera = known.camera.lock())
            windows::TellSettingsNotStored(windowServices_.prompter, camera->ReadAndKeepSettings());
}

void CameraWindows::ForgetClosed() {
    std::erase_if(open_, [](const OpenedCamera& open) {
        const auto camera = open.camera.lock();
        return !camera || camera->IsClosed();
    });
}

} // namespace qb::app
