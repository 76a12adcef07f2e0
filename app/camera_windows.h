#pragma once
#include "app/camera_pair.h"
#include "capture/camera_services.h"
#include "settings/ccamaction.h"

namespace qb::app {

// Makes each opened camera's live view and action panel.
class CameraWindows final : public CameraPairFactory {
public:
    CameraWindows(const capture::CameraServices& view, const settings::PanelServices& panel);
    std::unique_ptr<CameraPair> Construct(QWidget* parent) override;

private:
    capture::CameraServices viewServices;
    settings::PanelServices panelServices;
};

} // namespace qb::app
