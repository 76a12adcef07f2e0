#pragma once
#include <memory>

#include <QString>

#include "platform/dialogs/dialog.h"

namespace qb::capture {
class Camera;
}

namespace qb::windows {

constexpr int IDD_CAMACTION = 131;
constexpr int IDC_CAMERAURL = 1025;
constexpr int IDC_SAVEFOLDER = 1014;
constexpr int IDC_SAVESECONDS = 1015;
constexpr int IDC_FILENAME = 1016;
constexpr int IDC_SAVEAUTO = 1017;
constexpr int IDC_VIEWAFTERSAVING = 1018;
constexpr int IDC_FTPAUTO = 1019;
constexpr int IDC_FTPSERVER = 1020;
constexpr int IDC_FTPSECONDS = 1021;
constexpr int IDC_FTPLASTSAVED = 1022;
constexpr int IDC_SAVECURRENT = 1023;
constexpr int IDC_APPENDTIME = 1024;
constexpr int IDC_BROWSE = 1030;
constexpr int IDC_FTPUSER = 1031;
constexpr int IDC_FTPFOLDER = 1032;
constexpr int IDC_FTPPASSWORD = 1033;
constexpr int IDC_IMAGEADDITIONS = 1055;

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

    void OnOK() override;
    void OnCancel() override;

protected:
    void DoDataExchange(dialogs::DataExchange& dx) override;
    void PostNcDestroy() override;

private:
    void CloseAndStore();

    std::shared_ptr<capture::Camera> camera_;
    QWidget* parentWindow_; // kept, but not the window's owner
};

} // namespace qb::windows
