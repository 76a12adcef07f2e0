#pragma once
#include <QString>

#include "capture/action_panel.h"
#include "platform/dialogs/dialog.h"
#include "settings/camera_settings.h"

namespace qb::core {
class Clock;
}
namespace qb::registry {
class Store;
}
namespace qb::windows {
class LiveViewWindow;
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

struct PanelServices {
    dialogs::Prompter& prompter;
    const core::Clock& clock;
    registry::Store& store;
};

// A camera's action panel: holds the camera's settings, names the output files,
// saves and uploads on demand, and stores the settings when it closes, closing
// the live view with it. It owns itself.
class CameraPanel : public dialogs::Dialog, public capture::ActionPanel {
    Q_OBJECT
public:
    CameraPanel(const PanelServices& services, QWidget* parent);
    ~CameraPanel() override;

    void SetLiveView(windows::LiveViewWindow* view);
    void ClearLiveView() override;
    void OpenCamera(const QString& address);
    void LoadSettings();
    void SaveSettings();

    std::int32_t GetSaveInterval() const override;
    std::int32_t GetFtpInterval() const override;
    QString MakeOutputFileName(QString& bareName) override;
    ftp::Target GetFtpTarget() const override;
    void CloseFromLiveView() override;

    void OnSaveAuto();
    void OnViewAfterSaving();
    void OnFtpAuto();
    void OnAppendTime();
    void OnSaveCurrentImage();
    void OnFtpLastSavedImage();
    void OnBrowse();
    void OnImageAdditions();

    windows::LiveViewWindow* liveView = nullptr;
    QString streamUrl;
    QString lastSavedPath;
    QString lastSavedName;
    settings::CameraSettings settings;

    void OnOK() override;
    void OnCancel() override;

protected:
    void DoDataExchange(dialogs::DataExchange& dx) override;
    void PostNcDestroy() override;

private:
    void CloseAndStore();
    void CloseLiveView();

    PanelServices services;
    QWidget* parentWindow; // kept, but not the window's owner
};

} // namespace qb::windows
