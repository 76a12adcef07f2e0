#pragma once
#include <memory>

#include <QIcon>
#include <QPointer>
#include <QString>

#include "platform/dialogs/dialog.h"
#include "windows/window_services.h"

namespace qb::capture {
class Camera;
}
namespace qb::media {
class MjpegPlayer;
}

namespace qb::windows {

class ImageViewerWindow;

constexpr int IDD_CAMVIEW = 129;
constexpr int IDC_STREAMTEXT = 1008;
constexpr int IDC_MEDIACONTROL = 1039;

// A camera's live view: plays the stream, shows its URL, and hands every frame
// event to its camera, which decides whether to save (and upload). It owns
// itself: Cancel destroys the window and the object is deleted once no handler
// runs; closing it closes the camera and so the camera's action panel.
class LiveViewWindow : public dialogs::Dialog {
    Q_OBJECT
public:
    LiveViewWindow(const WindowServices& services, std::shared_ptr<capture::Camera> camera,
                   QWidget* parent);
    ~LiveViewWindow() override;

    void OpenStream(const QString& address);
    // Shows the file in the camera's viewer, opened on first use.
    void ShowSavedImage(const QString& path);

    const QString& StreamUrl() const { return streamUrl_; }
    const capture::Camera& GetCamera() const { return *camera_; }
    media::MjpegPlayer* MediaControl() const { return mediaControl_; }
    ImageViewerWindow* ImageViewer() const;

    void OnCancel() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(dialogs::DataExchange& dx) override;
    void PostNcDestroy() override;
    QWidget* CreateCustomControl(const dialogs::ControlTemplate& control, QWidget* parent) override;

private:
    void CloseViewer();

    WindowServices services_;
    std::shared_ptr<capture::Camera> camera_;
    QWidget* parentWindow_; // kept, but not the window's owner
    QString streamUrl_;
    QString streamText_;
    QIcon viewIcon_;
    media::MjpegPlayer* mediaControl_ = nullptr;
    QPointer<ImageViewerWindow> imageViewer_;
};

} // namespace qb::windows
