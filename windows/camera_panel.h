#pragma once
#include <memory>

#include <QString>

#include "capture/settings_editor.h"
#include "platform/dialogs/dialog.h"
#include "settings/camera_settings.h"
#include "windows/camera_panel_ids.h"

namespace qb::capture {
class Camera;
}

namespace qb::windows {

// A camera's action panel: shows and edits the camera's settings, saves and
// uploads on demand, and stores the settings when it closes, closing the camera
// (and so its live view) with it. It owns itself.
class CameraPanel : public dialogs::Dialog, public capture::SettingsEditor {
    Q_OBJECT
public:
    CameraPanel(dialogs::Prompter& prompter, std::shared_ptr<capture::Camera> camera,
                QWidget* parent);
    ~CameraPanel() override;

    // Shows the opened camera's settings.
    void OpenCamera();
    const capture::Camera& GetCamera() const { return *camera_; }

    void OnSaveAuto();
    void OnViewAfterSaving();
    void OnFtpAuto();
    void OnAppendTime();
    void OnSaveCurrentImage();
    void OnFtpLastSavedImage();
    void OnBrowse();
    void OnImageAdditions();
    // "Camera Options..." in the system menu (camera_panel_options.cpp).
    void OnCameraOptions();

    void OnOK() override;
    void OnCancel() override;

    settings::CameraSettings ShownSettings(const settings::CameraSettings& current) override;

protected:
    void DoDataExchange(dialogs::DataExchange& dx) override;
    void PostNcDestroy() override;

private:
    void CloseAndStore();
    void AddCameraOptionsEntry();
    // Reads the controls over the camera's settings and hands them back; false
    // when a field failed its check (it showed why).
    bool ReadControls();
    // Shows the camera's settings in the controls.
    void ShowSettings();

    std::shared_ptr<capture::Camera> camera_;
    QWidget* parentWindow_;           // kept, but not the window's owner
    settings::CameraSettings edited_; // what the controls are read into and shown from
    bool reading_ = false;
};

} // namespace qb::windows
