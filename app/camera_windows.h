#pragma once
#include "app/camera_pair.h"
#include "windows/camera_panel.h"
#include "windows/camera_services.h"

namespace qb::app {

// Makes each opened camera's live view and action panel.
class CameraWindows final : public CameraPairFactory {
public:
    CameraWindows(const windows::CameraServices& view, const windows::PanelServices& panel);
    std::unique_ptr<CameraPair> Construct(QWidget* parent) override;

private:
    windows::CameraServices viewServices;
    windows::PanelServices panelServices;
};

} // namespace qb::app
