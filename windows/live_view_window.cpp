#include "windows/live_view_window.h"

#include "capture/camera.h"
#include "platform/core/outside_text.h"
#include "platform/dialogs/data_exchange.h"
#include "platform/dialogs/resources.h"
#include "platform/mediaview/frame_view.h"
#include "windows/image_viewer_window.h"

namespace qb::windows {

using namespace dialogs;

namespace {

DialogTemplate CamViewTemplate() {
    DialogTemplate t;
    t.resourceId = IDD_CAMVIEW;
    t.caption = QStringLiteral("Live View");
    t.size = QSize(614, 353);
    t.style = SystemMenu | Sizable | MinimizeBox;
    // The two buttons lie left of the client area: only Enter and Escape reach them.
    t.controls = {
        {IDOK, ControlKind::DefPushButton, "OK", QRect(-57, 7, 50, 14)},
        {IDCANCEL, ControlKind::PushButton, "Cancel", QRect(-57, 24, 50, 14)},
        {IDC_STREAMTEXT, ControlKind::Edit, "", QRect(0, 336, 300, 14)},
        {IDC_MEDIACONTROL, ControlKind::Custom, "", QRect(0, 0, 604, 330), TabStop},
    };
    return t;
}

} // namespace

LiveViewWindow::LiveViewWindow(const WindowServices& services,
                               std::shared_ptr<capture::Camera> camera, QWidget* parent)
    : Dialog(CamViewTemplate(), services.prompter, nullptr), services_(services),
      camera_(std::move(camera)), parentWindow_(parent),
      streamText_(QStringLiteral(QB_EXAMPLE_CAMERA_ADDRESS)),
      viewIcon_(LoadIconResource(IDR_MAINFRAME)), uploadBoxes_(services.prompter, *this, *camera_) {
    Create();
    connect(camera_.get(), &capture::Camera::savedImageToShow, this,
            [this](const QString& path) { ShowSavedImage(path); });
    connect(camera_.get(), &capture::Camera::closeRequested, this, [this] { OnCancel(); });
    // What the camera last saved and uploaded, over the bottom of the picture.
    connect(camera_.get(), &capture::Camera::statusChanged, this, [this] {
        if (mediaControl_)
            mediaControl_->SetFooterText(camera_->Status().Line());
    });
    mediaControl_->SetFooterText(camera_->Status().Line());
    connect(camera_.get(), &capture::Camera::uploadFinished, this,
            [this](const capture::UploadOutcome& outcome) { uploadBoxes_.Tell(outcome); });
    connect(camera_.get(), &capture::Camera::uploadStillRunning, this,
            [this] { uploadBoxes_.TellStillRunning(); });
}

LiveViewWindow::~LiveViewWindow() {
    // Normally done when the window went; kept here for a view deleted without it.
    camera_->Close();
    CloseViewer();
}

QWidget* LiveViewWindow::CreateCustomControl(const ControlTemplate& control, QWidget* parent) {
    if (control.id != IDC_MEDIACONTROL)
        return Dialog::CreateCustomControl(control, parent);
    return new mediaview::FrameView(parent);
}

bool LiveViewWindow::OnInitDialog() {
    mediaControl_ = Item<mediaview::FrameView>(IDC_MEDIACONTROL);
    Dialog::OnInitDialog();
    setWindowIcon(viewIcon_);
    return true;
}

void LiveViewWindow::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_STREAMTEXT, streamText_);
}

void LiveViewWindow::OpenStream() {
    mediaControl_->SetSource(camera_->Source());
    // Shown with any password masked; the edit's text is never used.
    streamText_ = core::MaskUrlPassword(camera_->StreamUrl());
    UpdateData(false);
    camera_->StartStream();
    // An address that cannot be asked is told before anything is sent, as an
    // FTP address that cannot be used is.
    if (!camera_->AddressRefused().isEmpty()) {
        HandlerScope scope(*this);
        GetPrompter().MessageBox(this, camera_->AddressRefused(), QStringLiteral("Error"),
                                 MessageIcon::Information, MessageButtons::Ok);
    }
}

void LiveViewWindow::OnCancel() {
    DestroyWindow();
}

void LiveViewWindow::PostNcDestroy() {
    camera_->Close();
    CloseViewer();
    DeleteWhenIdle();
}

void LiveViewWindow::CloseViewer() {
    if (ImageViewerWindow* viewer = imageViewer_) {
        imageViewer_ = nullptr;
        viewer->OnCancel();
    }
}

ImageViewerWindow* LiveViewWindow::ImageViewer() const {
    return imageViewer_ && !imageViewer_->IsWindowDestroyed() ? imageViewer_.data() : nullptr;
}

void LiveViewWindow::ShowSavedImage(const QString& path) {
    if (!ImageViewer()) {
        imageViewer_ = new ImageViewerWindow(services_.prompter);
        imageViewer_->show();
    }
    // An open viewer shows the new file at its next repaint.
    imageViewer_->ShowFile(path);
}

} // namespace qb::windows
