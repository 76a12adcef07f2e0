#include "app/camera_windows.h"

#include <QPointer>

#include "windows/camera_panel.h"
#include "windows/live_view_window.h"

namespace qb::app {
namespace {

class Pair final : public CameraPair {
public:
    Pair(windows::LiveViewWindow* view, windows::CameraPanel* panel) : view(view), panel(panel) {}
    void OpenStream(const QString& address) override {
        if (view)
            view->OpenStream(address);
    }
    void OpenCamera(const QString& address) override {
        if (panel)
            panel->OpenCamera(address);
    }
    void Show() override {
        if (view)
            view->show();
        if (panel)
            panel->show();
    }

private:
    // Guarded: a box shown while opening could let the user close them.
    QPointer<windows::LiveViewWindow> view;
    QPointer<windows::CameraPanel> panel;
};

} // namespace

CameraWindows::CameraWindows(const capture::CameraServices& camera,
                             const windows::WindowServices& windows)
    : cameraServices_(camera), windowServices_(windows) {}

std::unique_ptr<CameraPair> CameraWindows::Construct(QWidget* parent) {
    // Both windows own themselves and share the camera: it goes with the last of them.
    auto camera = std::make_shared<capture::Camera>(cameraServices_);
    std::erase_if(cameras_, [](const auto& known) { return known.expired(); });
    cameras_.push_back(camera);
    auto* view = new windows::LiveViewWindow(windowServices_, camera, parent);
    auto* panel = new windows::CameraPanel(windowServices_.prompter, camera, parent);
    return std::make_unique<Pair>(view, panel);
}

void CameraWindows::StoreOpenCameras() {
    // A panel's box may close cameras meanwhile: work on a copy.
    const auto cameras = cameras_;
    for (const auto& known : cameras)
        if (const auto camera = known.lock())
            camera->ReadAndStoreSettings();
}

} // namespace qb::app
