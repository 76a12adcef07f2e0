#pragma once
#include <memory>
#include <vector>

#include "app/camera_pair.h"
#include "capture/camera.h"
#include "windows/window_services.h"

namespace qb::app {

// Makes each opened camera and its live view and action panel.
class CameraWindows final : public CameraPairFactory {
public:
    CameraWindows(const capture::CameraServices& camera, const windows::WindowServices& windows);
    std::unique_ptr<CameraPair> Construct(QWidget* parent) override;
    void StoreOpenCameras() override;

private:
    capture::CameraServices cameraServices_;
    windows::WindowServices windowServices_;
    std::vector<std::weak_ptr<capture::Camera>> cameras_; // the windows own them
};

} // namespace qb::app
