#include "capture/camview.h"

#include "capture/action_panel.h"
#include "capture/compose.h"
#include "capture/imageview.h"
#include "platform/core/clock.h"
#include "platform/dialogs/data_exchange.h"
#include "platform/dialogs/resources.h"
#include "platform/media/caxismediacontrol1.h"
#include "platform/media/control_state.h"
#include "platform/media/stream_address.h"

namespace qb::capture {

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

QString StreamUrlFor(const QString& address) {
    return QStringLiteral("http://") + address + QStringLiteral("/axis-cgi/mjpg/video.cgi");
}

camview::camview(const CameraServices& services, QWidget* parent)
    : Dialog(CamViewTemplate(), services.prompter, nullptr), ftp(services.prompter, this),
      viewIcon(LoadIconResource(IDR_MAINFRAME)),
      streamText(QStringLiteral(QB_EXAMPLE_CAMERA_ADDRESS)), services(services),
      parentWindow(parent) {
    Create();
}

camview::~camview() {
    // Normally done when the window went; kept here for a view deleted without it.
    PostNcDestroyLinks();
}

QWidget* camview::CreateCustomControl(const ControlTemplate& control, QWidget* parent) {
    if (control.id != IDC_MEDIACONTROL)
        return Dialog::CreateCustomControl(control, parent);
    return new media::CAxismediacontrol1(parent, services.logins, media::DefaultControlState());
}

bool camview::OnInitDialog() {
    mediaControl = Item<media::CAxismediacontrol1>(IDC_MEDIACONTROL);
    Dialog::OnInitDialog();
    connect(mediaControl, &media::CAxismediacontrol1::StreamTick, this,
            Guarded([this] { OnStreamTick(); }));
    setWindowIcon(viewIcon);
    return true;
}

void camview::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_STREAMTEXT, streamText);
}

void camview::SetActionPanel(ActionPanel* panel) {
    actionPanel = panel;
}

void camview::ClearActionPanel() {
    if (actionPanel)
        actionPanel = nullptr;
}

void camview::OpenStream(const QString& address) {
    streamUrl = StreamUrlFor(address);
    mediaControl->SetStreamUrl(streamUrl);
    // Shown with any password masked; the edit's text is never used.
    streamText = media::MaskUrlPassword(streamUrl);
    UpdateData(false);
    mediaControl->StartStream();
}

void camview::OnCancel() {
    DestroyWindow();
}

void camview::PostNcDestroy() {
    PostNcDestroyLinks();
    DeleteWhenIdle();
}

void camview::PostNcDestroyLinks() {
    if (ActionPanel* panel = actionPanel) {
        panel->ClearLiveView();
        actionPanel = nullptr;
        panel->CloseFromLiveView();
    }
    if (imageview* viewer = imageViewer) {
        viewer->liveView = nullptr;
        imageViewer = nullptr;
        viewer->OnCancel();
    }
}

void camview::OnStreamTick() {
    // A box opened by an earlier run keeps delivering events; runs do not nest.
    if (inStreamTick)
        return;
    inStreamTick = true;
    RunScheduler();
    inStreamTick = false;
}

void camview::RunScheduler() {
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
                QString server, folder, user, password;
                actionPanel->GetFtpParameters(server, folder, user, password);
                FtpUpload(path, remoteName, server, folder, user, password);
                lastFtpTime = now;
            }
        }
    }
    lastSaveTime = now;
}

bool camview::ComposeAndSave(const QString& path) {
    // The frame as the camera sent it: decoding it is the grab, so a frame
    // that does not decode is a failed grab.
    const auto frame = mediaControl->NewestFrame();
    if (!frame)
        return false;
    return composer_.ComposeAndSaveJpeg(frame->jpeg, overlayparams, path) !=
           ComposeStatus::BadFrame;
}

void camview::FtpUpload(const QString& localPath, const QString& remoteName, const QString& server,
                        const QString& remoteFolder, const QString& user, const QString& password) {
    HandlerScope scope(*this); // its boxes let the user close this window meanwhile
    ftp.FtpUpload(localPath, remoteName, server, remoteFolder, user, password);
}

void camview::ShowSavedImage(const QString& path) {
    if (!viewAfterSave)
        return;
    if (!imageViewer) {
        auto* viewer = new imageview(services.prompter);
        imageViewer = viewer;
        viewer->imagePath = path;
        viewer->liveView = this;
        viewer->show();
    }
    // An open viewer shows the new file at its next repaint.
    imageViewer->imagePath = path;
}

} // namespace qb::capture
