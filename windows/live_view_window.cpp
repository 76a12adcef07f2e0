#include "windows/live_view_window.h"
#include "capture/stream_url.h"

#include "capture/action_panel.h"
#include "capture/compose.h"
#include "platform/core/clock.h"
#include "platform/dialogs/data_exchange.h"
#include "platform/dialogs/resources.h"
#include "platform/media/control_state.h"
#include "platform/media/mjpeg_player.h"
#include "platform/media/stream_address.h"
#include "windows/image_viewer_window.h"

namespace qb::windows {

using namespace dialogs;

namespace {

constexpr int IDR_MAINFRAME = 133;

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

LiveViewWindow::LiveViewWindow(const CameraServices& services, QWidget* parent)
    : Dialog(CamViewTemplate(), services.prompter, nullptr), ftp(services.prompter, this),
      viewIcon(LoadIconResource(IDR_MAINFRAME)),
      streamText(QStringLiteral(QB_EXAMPLE_CAMERA_ADDRESS)), services(services),
      parentWindow(parent) {
    Create();
}

LiveViewWindow::~LiveViewWindow() {
    // Normally done when the window went; kept here for a view deleted without it.
    PostNcDestroyLinks();
}

QWidget* LiveViewWindow::CreateCustomControl(const ControlTemplate& control, QWidget* parent) {
    if (control.id != IDC_MEDIACONTROL)
        return Dialog::CreateCustomControl(control, parent);
    return new media::MjpegPlayer(parent, services.logins, media::DefaultControlState());
}

bool LiveViewWindow::OnInitDialog() {
    mediaControl = Item<media::MjpegPlayer>(IDC_MEDIACONTROL);
    Dialog::OnInitDialog();
    connect(mediaControl, &media::MjpegPlayer::StreamTick, this,
            Guarded([this] { OnStreamTick(); }));
    setWindowIcon(viewIcon);
    return true;
}

void LiveViewWindow::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_STREAMTEXT, streamText);
}

void LiveViewWindow::SetActionPanel(capture::ActionPanel* panel) {
    actionPanel = panel;
}

void LiveViewWindow::ClearActionPanel() {
    if (actionPanel)
        actionPanel = nullptr;
}

void LiveViewWindow::OpenStream(const QString& address) {
    streamUrl = capture::StreamUrlFor(address);
    mediaControl->SetStreamUrl(streamUrl);
    // Shown with any password masked; the edit's text is never used.
    streamText = media::MaskUrlPassword(streamUrl);
    UpdateData(false);
    mediaControl->StartStream();
}

void LiveViewWindow::OnCancel() {
    DestroyWindow();
}

void LiveViewWindow::PostNcDestroy() {
    PostNcDestroyLinks();
    DeleteWhenIdle();
}

void LiveViewWindow::PostNcDestroyLinks() {
    if (capture::ActionPanel* panel = actionPanel) {
        panel->ClearLiveView();
        actionPanel = nullptr;
        panel->CloseFromLiveView();
    }
    if (ImageViewerWindow* viewer = imageViewer) {
        viewer->liveView = nullptr;
        imageViewer = nullptr;
        viewer->OnCancel();
    }
}

void LiveViewWindow::OnStreamTick() {
    // A box opened by an earlier run keeps delivering events; runs do not nest.
    if (inStreamTick)
        return;
    inStreamTick = true;
    RunScheduler();
    inStreamTick = false;
}

void LiveViewWindow::RunScheduler() {
    if (!autoSave || !actionPanel)
        return;
    const std::int32_t saveInterval = actionPanel->GetSaveInterval();
    if (saveInterval <= 0)
        return;
    std::int64_t now = services.clock.now();
    if (now - lastSaveTime <= saveInterval)
        return;

    QString remoteName;
    const QString path = actionPanel->MakeOutputFileName(remoteName);
    if (path.isEmpty())
        return;
    if (!ComposeAndSave(path))
        return; // a failed grab moves no timestamp: the next event tries again

    // The panel may have gone while a box of its own was open.
    if (autoFtp && actionPanel) {
        const std::int32_t ftpInterval = actionPanel->GetFtpInterval();
        if (ftpInterval > 0) {
            now = services.clock.now();
            if (now - lastFtpTime > ftpInterval) {
                FtpUpload(path, remoteName, actionPanel->GetFtpTarget());
                lastFtpTime = now;
            }
        }
    }
    lastSaveTime = now;
}

bool LiveViewWindow::ComposeAndSave(const QString& path) {
    QByteArray frame;
    std::int32_t count = 0;
    if (!mediaControl->GrabFrame(1, frame, count))
        return false;
    if (count >= 0 && count < frame.size())
        frame.truncate(count); // never more than the control reported
    capture::ComposeAndSaveDib(std::move(frame), overlay, path);
    return true;
}

void LiveViewWindow::FtpUpload(const QString& localPath, const QString& remoteName,
                               const ftp::Target& target) {
    HandlerScope scope(*this); // its boxes let the user close this window meanwhile
    ftp.FtpUpload(localPath, remoteName, target);
}

void LiveViewWindow::ShowSavedImage(const QString& path) {
    if (!viewAfterSave)
        return;
    if (!imageViewer) {
        auto* viewer = new ImageViewerWindow(services.prompter);
        imageViewer = viewer;
        viewer->imagePath = path;
        viewer->liveView = this;
        viewer->show();
    }
    // An open viewer shows the new file at its next repaint.
    imageViewer->imagePath = path;
}

} // namespace qb::windows
