#pragma once
#include <memory>

#include <QIcon>
#include <QPointer>
#include <QString>

#include "platform/dialogs/dialog.h"
#include "windows/live_view_ids.h"
#include "windows/upload_boxes.h"
#include "windows/window_services.h"

namespace qb::capture {
class Camera;
}
namespace qb::mediaview {
class FrameView;
}

namespace qb::windows {

class ImageViewerWindow;

// A camera's live view: shows the camera's stream and its URL, and tells the
// camera's upload failures in boxes. It owns itself: Cancel destroys the
// window and the object is deleted once no handler runs; closing it closes the
// camera and so the camera's action panel.
class LiveViewWindow : public dialogs::Dialog {
    Q_OBJECT
public:
    LiveViewWindow(const WindowServices& services, std::shared_ptr<capture::Camera> camera,
                   QWidget* parent);
    ~LiveViewWindow() override;

    // Shows the opened camera's stream and starts it.
    void OpenStream();
    // Shows the file in the camera's viewer, opened on first use.
    void ShowSavedImage(const QString& path);

    const capture::Camera& GetCamera() const { return *camera_; }
    mediaview::FrameView* MediaControl() const { return mediaControl_; }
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
    QString streamText_;
    QIcon viewIcon_;
    mediaview::FrameView* mediaControl_ = nullptr;
    UploadBoxes uploadBoxes_;
    QPointer<ImageViewerWindow> imageViewer_;
};

} // namespace qb::windows
