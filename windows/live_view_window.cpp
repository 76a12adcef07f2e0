#include "windows/live_view_window.h"

#include <utility>

#include <QTimer>

#include "capture/camera.h"
#include "capture/stream_url.h"
#include "platform/dialogs/data_exchange.h"
#include "platform/dialogs/resources.h"
#include "platform/media/control_state.h"
#include "platform/media/mjpeg_player.h"
#include "platform/core/outside_text.h"
#include "windows/image_viewer_window.h"

namespace qb::windows {

using namespace dialogs;

namespace {

constexpr std::chrono::milliseconds kLongestWaitForSecrets{3000};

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
      viewIcon_(LoadIconResource(IDR_MAINFRAME)) {
    Create();
    camera_->SetBoxOwner(this);
    camera_->SetFrameGrabber([player = QPointer<media::MjpegPlayer>(mediaControl_)] {
        return player ? player->NewestFrame() : nullptr;
    });
    connect(camera_.get(), &capture::Camera::savedImageToShow, this,
            [this](const QString& path) { ShowSavedImage(path); });
    connect(camera_.get(), &capture::Camera::closeRequested, this, [this] { OnCancel(); });
    // What the camera last saved and uploaded, over the bottom of the picture.
    connect(camera_.get(), &capture::Camera::statusChanged, this, [this] {
        if (mediaControl_)
            mediaControl_->SetFooterText(camera_->Status().Line());
    });
    mediaControl_->SetFooterText(camera_->Status().Line());
}

LiveViewWindow::~LiveViewWindow() {
    // Normally done when the window went; kept here for a view deleted without it.
    camera_->Close();
    CloseViewer();
}

QWidget* LiveViewWindow::CreateCustomControl(const ControlTemplate& control, QWidget* parent) {
    if (control.id != IDC_MEDIACONTROL)
        return Dialog::CreateCustomControl(control, parent);
    return new media::MjpegPlayer(parent, services_.logins, media::DefaultControlState());
}

bool LiveViewWindow::OnInitDialog() {
    mediaControl_ = Item<media::MjpegPlayer>(IDC_MEDIACONTROL);
    Dialog::OnInitDialog();
    connect(mediaControl_, &media::MjpegPlayer::StreamTick, this,
            Guarded([this] { camera_->OnStreamTick(); }));
    setWindowIcon(viewIcon_);
    return true;
}

void LiveViewWindow::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_STREAMTEXT, streamText_);
}

void LiveViewWindow::OpenStream(const QString& address) {
    streamUrl_ = capture::StreamUrlFor(address);
    mediaControl_->SetStreamUrl(streamUrl_);
    // Shown with any password masked; the edit's text is never used.
    streamText_ = core::MaskUrlPassword(streamUrl_);
    UpdateData(false);
    if (camera_->SecretsKnown()) {
        mediaControl_->StartStream();
        return;
    }
    // The kept login goes into the program's logins first, so the camera is
    // not asked without it; a keyring slow to answer delays it a little only.
    auto start = [this, started = std::make_shared<bool>(false)] {
        if (!std::exchange(*started, true) && !IsWindowDestroyed())
            mediaControl_->StartStream();
    };
    connect(camera_.get(), &capture::Camera::secretsKnown, this, start, Qt::SingleShotConnection);
    QTimer::singleShot(kLongestWaitForSecrets, this, start);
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
