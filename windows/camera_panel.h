#pragma once
#include <memory>

#include <QString>

#include "platform/dialogs/dialog.h"
#include "windows/camera_panel_ids.h"

namespace qb::capture {
class Camera;
}

namespace qb::windows {

// A camera's action panel: shows and edits the camera's settings, saves and
// uploads on demand, and stores the settings when it closes, closing the camera
// (and so its live view) with it. It owns itself.
class CameraPanel : public dialogs::Dialog {
    Q_OBJECT
public:
    CameraPanel(dialogs::Prompter& prompter, std::shared_ptr<capture::Camera> camera,
                QWidget* parent);
    ~CameraPanel() override;

    void OpenCamera(const QString& address);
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

protected:
    void DoDataExchange(dialogs::DataExchange& dx) override;
    void PostNcDestroy() override;

private:
    void CloseAndStore();
    void AddCameraOptionsEntry();

    std::shared_ptr<capture::Camera> camera_;
    QWidget* parentWindow_; // kept, but not the window's owner
};

} // namespace qb::windows
