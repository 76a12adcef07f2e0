/*
 * Runs the window in which a camera's address, saving and FTP settings are edited and its save and
 * upload actions are started. Clicks arrive through handlers bound in the constructor; most of
 * them call ReadControls, which moves the controls into edited_ and hands that to the camera,
 * while ShowSettings goes the other way. The camera holds the settings that count, and edited_ is
 * only the working copy for one exchange. OK, Cancel and the camera's own close request all end in
 * CloseAndStore.
 */
#include "windows/camera_panel.h"

#include "capture/camera.h"
#include "platform/dialogs/data_exchange.h"
#include "platform/dialogs/prompter.h"
#include "windows/settings_boxes.h"

namespace qb::windows {

using namespace dialogs;
using namespace qb::text;

namespace {

DialogTemplate CamActionTemplate() {
    DialogTemplate t;
    t.resourceId = IDD_CAMACTION;
    t.caption = QStringLiteral("CAM ACTION");
    t.size = QSize(335, 287);
    t.style = SystemMenu | MinimizeBox;
    // Labels and group boxes share IDC_STATIC, since no handler or exchange here addresses them.
    // The other ids are used by the constructor's handlers or by DoDataExchange.
    t.controls = {
        {IDC_CAMERAURL, ControlKind::Edit, "", QRect(18, 6, 236, 12)},
        {IDC_STATIC, ControlKind::GroupBox, "Save Image", QRect(18, 24, 296, 132)},
        {IDC_STATIC, ControlKind::GroupBox, "FTP Image", QRect(18, 162, 293, 126)},
        {IDC_SAVEFOLDER, ControlKind::Edit, "", QRect(30, 84, 216, 12)},
        {IDC_SAVESECONDS, ControlKind::Edit, "", QRect(30, 54, 48, 12)},
        {IDC_FILENAME, ControlKind::Edit, "", QRect(30, 102, 103, 12)},
        {IDC_SAVEAUTO, ControlKind::CheckBox, "Save Auto", QRect(28, 36, 49, 10)},
        {IDC_VIEWAFTERSAVING, ControlKind::CheckBox, "View After Saving", QRect(100, 37, 73, 10)},
        {IDC_FTPAUTO, ControlKind::CheckBox, "FTP Auto", QRect(156, 252, 45, 10)},
        {IDC_FTPSERVER, ControlKind::Edit, "", QRect(24, 174, 179, 12)},
        {IDC_FTPSECONDS, ControlKind::Edit, "", QRect(156, 264, 36, 13)},
        {IDC_FTPLASTSAVED, ControlKind::PushButton, "FTP Last Saved Image", QRect(24, 258, 84, 18)},
        {IDC_SAVECURRENT, ControlKind::PushButton, "Save Current Image", QRect(30, 132, 81, 17)},
        {IDC_STATIC, ControlKind::Label, " Seconds Between Image Saves", QRect(84, 54, 103, 8)},
        {IDC_STATIC, ControlKind::Label, "File Name", QRect(138, 102, 32, 8)},
        {IDC_APPENDTIME, ControlKind::CheckBox, "Append Time to Filename", QRect(186, 108, 102, 8)},
        {IDC_STATIC, ControlKind::Label, "Axis Cam URL", QRect(264, 6, 54, 12)},
        {IDC_STATIC, ControlKind::Label, "FTP URL", QRect(210, 174, 42, 8)},
        {IDC_STATIC, ControlKind::Label, "Seconds between FTP sends", QRect(198, 264, 102, 8)},
        {IDC_BROWSE, ControlKind::PushButton, "Browse", QRect(252, 84, 50, 14)},
        {IDC_STATIC, ControlKind::GroupBox, "Directory and Filename", QRect(24, 72, 288, 54)},
        {IDC_FTPFOLDER, ControlKind::Edit, "", QRect(24, 192, 180, 12)},
        {IDC_STATIC, ControlKind::Label, "Path on FTP Server", QRect(210, 192, 66, 8)},
        {IDC_FTPUSER, ControlKind::Edit, "", QRect(24, 210, 180, 12)},
        {IDC_STATIC, ControlKind::Label, "Ftp User", QRect(210, 210, 54, 8)},
        {IDC_FTPPASSWORD, ControlKind::Edit, "", QRect(24, 228, 180, 14), Password},
        {IDC_STATIC, ControlKind::Label, "FTP Password", QRect(210, 228, 60, 8)},
        {IDC_IMAGEADDITIONS, ControlKind::PushButton, "Image Additions", QRect(126, 132, 81, 17)},
    };
    return t;
}

} // namespace

CameraPanel::CameraPanel(Prompter& prompter, std::shared_ptr<capture::Camera> camera,
                         QWidget* parent)
    : Dialog(CamActionTemplate(), prompter, nullptr), camera_(std::move(camera)),
      parentWindow_(parent) {
    // The controls must exist before ShowSettings fills them at the end.
    Create();
    OnClicked(IDC_SAVEAUTO, [this] { OnSaveAuto(); });
    OnClicked(IDC_VIEWAFTERSAVING, [this] { OnViewAfterSaving(); });
    OnClicked(IDC_FTPAUTO, [this] { OnFtpAuto(); });
    OnClicked(IDC_APPENDTIME, [this] { OnAppendTime(); });
    OnClicked(IDC_SAVECURRENT, [this] { OnSaveCurrentImage(); });
    OnClicked(IDC_FTPLASTSAVED, [this] { OnFtpLastSavedImage(); });
    OnClicked(IDC_BROWSE, [this] { OnBrowse(); });
    OnClicked(IDC_IMAGEADDITIONS, [this] { OnImageAdditions(); });
    AddCameraOptionsEntry();
    // This is a plain pointer to the panel, so the destructor has to take it back.
    camera_->SetEditor(this);
    // Goes through OnCancel, so a close asked for by the camera also stores the edits. Passing
    // this as the context drops the connection when the panel is destroyed.
    connect(camera_.get(), &capture::Camera::closeRequested, this, [this] { OnCancel(); });
    // Only that edit: whatever else is typed meanwhile stays as typed.
    connect(camera_.get(), &capture::Camera::ftpPasswordFound, this,
            [this](const QString& password) { SetDlgItemText(IDC_FTPPASSWORD, password); });
    ShowSettings();
}

CameraPanel::~CameraPanel() {
    // The camera is shared and may outlive the panel, so its pointer back is cleared first; Close
    // then cannot reach a panel that is being destroyed. PostNcDestroy calls Close as well, so
    // Close has to bear being called twice.
    camera_->SetEditor(nullptr);
    camera_->Close();
}

void CameraPanel::DoDataExchange(DataExchange& dx) {
    // Settings without a control here keep whatever edited_ already held, so it must be loaded
    // from current settings before each read; otherwise old values would be handed back.
    settings::CameraSettings& record = edited_;
    dx.Text(IDC_CAMERAURL, record.cameraUrl, settings::kCameraUrlMaxLength);
    dx.Check(IDC_SAVEAUTO, record.autoSave);
    dx.Check(IDC_VIEWAFTERSAVING, record.viewAfterSave);
    dx.Text(IDC_SAVESECONDS, record.saveSeconds);
    dx.Text(IDC_FILENAME, record.fileName, settings::kFileNameMaxLength);
    dx.Check(IDC_APPENDTIME, record.appendTime);
    dx.Check(IDC_FTPAUTO, record.autoFtp);
    dx.Text(IDC_FTPSERVER, record.ftp.server, settings::kFtpServerMaxLength);
    dx.Text(IDC_FTPSECONDS, record.ftpSeconds);
    dx.Text(IDC_SAVEFOLDER, record.saveFolder, settings::kSaveFolderMaxLength);
    dx.Text(IDC_FTPPASSWORD, record.ftp.password);
    dx.Text(IDC_FTPUSER, record.ftp.user);
    dx.Text(IDC_FTPFOLDER, record.ftp.folder);
}

void CameraPanel::OpenCamera() {
    ShowSettings();
}

// Gives the settings as they stand on screen without passing them to the camera. When the window
// is gone or a read is under way, the caller gets back what it passed in.
settings::CameraSettings CameraPanel::ShownSettings(const settings::CameraSettings& current) {
    HandlerScope scope(*this); // reading the controls may show a box
    if (IsWindowDestroyed() || reading_)
        return current;
    reading_ = true;
    edited_ = current;
    // The result is ignored: a field that fails the read does not stop the others from being
    // returned.
    UpdateData(true);
    reading_ = false;
    return edited_;
}

// Returns false when a field fails or another read is running. OnFtpLastSavedImage relies on this
// to send nothing.
bool CameraPanel::ReadControls() {
    // A box of a read lets events in: a read begun meanwhile takes what stands.
    if (reading_)
        return false;
    reading_ = true;
    // Starts from the camera's latest settings, so values changed elsewhere and not shown in this
    // panel survive the edit.
    edited_ = camera_->Settings();
    const bool ok = UpdateData(true);
    reading_ = false;
    // What was read is passed on even after a failed field. Since reading_ is already cleared, a
    // read started from inside TakeEdits would not be turned away.
    camera_->TakeEdits(edited_);
    return ok;
}

// Overwrites all the exchanged controls, so text typed but not yet read is lost.
void CameraPanel::ShowSettings() {
    edited_ = camera_->Settings();
    UpdateData(false);
}

void CameraPanel::OnSaveAuto() {
    // Reads the whole panel, not just the box that was clicked, so text typed earlier takes effect
    // too.
    ReadControls();
}

void CameraPanel::OnViewAfterSaving() {
    ReadControls();
}

void CameraPanel::OnFtpAuto() {
    ReadControls();
}

void CameraPanel::OnAppendTime() {
    ReadControls();
}

void CameraPanel::OnSaveCurrentImage() {
    camera_->SaveCurrentImage();
}

void CameraPanel::OnFtpLastSavedImage() {
    // The server and login on screen, not those of the last read; a field that
    // fails the read has shown its message and nothing is sent.
    if (!ReadControls())
        return;
    camera_->UploadLastSavedImage();
}

void CameraPanel::OnBrowse() {
    FileChooserOptions options;
    options.title = QStringLiteral("Image Save Location");
    options.filters = {{QStringLiteral("JPEG File (*.jpg;*.jpeg)"), QStringLiteral("*.jpg;*.jpeg")},
                       {QStringLiteral(" All Files (*.*)"), QStringLiteral("*.*")}};
    options.promptOverwrite = true;
    options.pathMustExist = true;
    // The folder is chosen by picking a file in it.
    std::optional<QString> chosen = GetPrompter().ChooseOpenFile(this, options);
    if (!chosen)
        return;
    // "/home/u/pics/a.jpg" has its last slash at 12, which gives the folder "/home/u/pics". A file
    // directly under the root has it at 0 and would give an empty folder, so nothing changes; a
    // name without a slash is taken whole.
    const qsizetype slash = chosen->lastIndexOf(QLatin1Char('/'));
    if (slash == 0)
        return;
    settings::CameraSettings record = camera_->Settings();
    record.saveFolder = slash > 0 ? chosen->left(slash) : *chosen;
    camera_->TakeEdits(record);
    ShowSettings();
}

void CameraPanel::OnOK() {
    CloseAndStore();
}

void CameraPanel::OnCancel() {
    // Cancel does not discard anything: both buttons store the edits.
    CloseAndStore();
}

void CameraPanel::CloseAndStore() {
    // Closing can be asked for again while a message box of an earlier close is still open, so a
    // window already destroyed is left alone.
    if (IsWindowDestroyed())
        return;
    HandlerScope scope(*this);
    ReadControls(); // a failed read still stores what was taken in
    if (IsWindowDestroyed())
        return; // closed meanwhile, from the box's event loop
    // The settings are stored after the read has passed them to the camera, and the prompter is
    // used while the window still exists.
    TellSettingsNotStored(GetPrompter(), camera_->StoreSettings());
    DestroyWindow();
}

void CameraPanel::PostNcDestroy() {
    // The camera is closed here and not left to the destructor, because DeleteWhenIdle may put the
    // deletion off.
    camera_->Close();
    DeleteWhenIdle();
}

} // namespace qb::windows
