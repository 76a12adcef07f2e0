#include "app/camera_windows.h"

#include <QPointer>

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

CameraWindows::CameraWindows(const windows::CameraServices& view,
                             const windows::PanelServices& panel)
    : viewServices(view), panelServices(panel) {}

std::unique_ptr<CameraPair> CameraWindows::Construct(QWidget* parent) {
    // Both own themselves: each is deleted once its window is gone.
    auto* view = new windows::LiveViewWindow(viewServices, parent);
    auto* panel = new windows::CameraPanel(panelServices, parent);
    panel->SetLiveView(view);
    view->SetActionPanel(panel);
    return std::make_unique<Pair>(view, panel);
}

} // namespace qb::app
