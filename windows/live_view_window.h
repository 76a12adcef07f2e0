#pragma once
#include <cstdint>

#include <QIcon>
#include <QString>

#include "capture/ftp_uploader.h"
#include "platform/dialogs/dialog.h"
#include "settings/overlay_settings.h"
#include "windows/camera_services.h"

namespace qb::capture {
class ActionPanel;
}
namespace qb::media {
class MjpegPlayer;
}

namespace qb::windows {

class ImageViewerWindow;

constexpr int IDD_CAMVIEW = 129;
constexpr int IDC_STREAMTEXT = 1008;
constexpr int IDC_MEDIACONTROL = 1039;

// A camera's live view: plays the stream, shows its URL, and on every frame
// event decides whether to save (and upload) the current frame. It owns itself:
// Cancel destroys the window and the object is deleted once no handler runs.
class LiveViewWindow : public dialogs::Dialog {
    Q_OBJECT
public:
    LiveViewWindow(const CameraServices& services, QWidget* parent);
    ~LiveViewWindow() override;

    void SetActionPanel(capture::ActionPanel* panel);
    void ClearActionPanel();
    void OpenStream(const QString& address);

    // The capture scheduler: runs for each StreamTick of the media control.
    void OnStreamTick();
    // Grabs, decorates and writes the current frame; false only when the grab
    // itself failed (no file, and the caller's handling ends).
    bool ComposeAndSave(const QString& path);
    void FtpUpload(const QString& localPath, const QString& remoteName, const ftp::Target& target);
    void ShowSavedImage(const QString& path);

    QString streamUrl;
    std::int64_t lastSaveTime = 0;
    std::int64_t lastFtpTime = 0;
    bool autoSave = false;
    bool autoFtp = false;
    bool viewAfterSave = false;
    ImageViewerWindow* imageViewer = nullptr;
    capture::FtpUploader ftp; // holds ftpSession and ftpConnection of a running upload
    settings::OverlaySettings overlay;
    capture::ActionPanel* actionPanel = nullptr;
    QIcon viewIcon;
    QString streamText;
    media::MjpegPlayer* mediaControl = nullptr;

    void OnCancel() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(dialogs::DataExchange& dx) override;
    void PostNcDestroy() override;
    QWidget* CreateCustomControl(const dialogs::ControlTemplate& control, QWidget* parent) override;

private:
    void RunScheduler();
    void PostNcDestroyLinks(); // closes the action panel and the viewer with this window

    CameraServices services;
    QWidget* parentWindow; // kept, but not the window's owner
    bool inStreamTick = false;
};

} // namespace qb::windows
