#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <QPointer>
#include <QRect>

#include "app/camera_pair.h"
#include "capture/camera.h"
#include "windows/window_services.h"

namespace qb::windows {
class CameraPanel;
class LiveViewWindow;
} // namespace qb::windows

namespace qb::app {

// The part of the screen where windows opened beside `near` may go.
using AvailableArea = std::function<QRect(const QWidget* near)>;
QRect ScreenAreaNear(const QWidget* near);

// Makes each opened camera and its live view and action panel, and places them.
class CameraWindows final : public CameraPairFactory {
public:
    CameraWindows(const capture::CameraServices& camera, const windows::WindowServices& windows,
                  AvailableArea area = ScreenAreaNear);
    const windows::WindowServices& WindowServices() const { return windowServices_; }
    std::unique_ptr<CameraPair> Construct(QWidget* parent) override;
    bool ShowOpenCamera(const QString& address) override;
    void StoreOpenCameras() override;

    // Moves the pair beside each other, clear of every other open live view.
    void Place(windows::LiveViewWindow& view, windows::CameraPanel& panel,
               const QWidget* near) const;

private:
    // The windows own the camera and themselves; these only look.
    struct OpenedCamera {
        std::weak_ptr<capture::Camera> camera;
        QPointer<windows::LiveViewWindow> view;
        QPointer<windows::CameraPanel> panel;
    };
    void ForgetClosed();

    capture::CameraServices cameraServices_;
    windows::WindowServices windowServices_;
    AvailableArea area_;
    std::vector<OpenedCamera> open_;
};

} // namespace qb::app
