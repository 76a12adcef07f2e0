/*
 * Runs the panel where the user sets how one camera's pictures are saved and sent by FTP. The
 * settings record sits in the middle: UpdateData(true) takes the controls into it,
 * UpdateData(false) shows it, and the store loads and saves it. OpenCamera fills the record for an
 * address. Handlers that drive the live view test its pointer first, since none may be attached.
 * OK and Cancel alike store the record and destroy the window, and the live view is closed along
 * with it.
 */
#include "settings/ccamaction.h"

#include "capture/camview.h"
#include "platform/core/clock.h"
#include "platform/core/number_text.h"
#include "platform/dialogs/data_exchange.h"
#include "platform/dialogs/prompter.h"
#include "platform/media/stream_address.h"
#include "settings/settingsstore.h"

namespace qb::settings {

using namespace dialogs;
using namespace qb::text;

namespace {

// Lays out the panel. Controls that are read, filled or clicked have an id of their own, which
// DoDataExchange and the constructor use to reach them; labels and group boxes share IDC_STATIC.
DialogTemplate CamActionTemplate() {
    DialogTemplate t;
    t.resourceId = IDD_CAMACTION;
    t.caption = QStringLiteral("CAM ACTION");
    t.size = QSize(335, 287);
    t.style = SystemMenu | MinimizeBox;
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

// The base class gets no parent; the one passed in is only kept in parentWindow. The handlers
// capture this, so they are valid only as long as the panel is.
ccamaction::ccamaction(const PanelServices& services, QWidget* parent)
    : Dialog(CamActionTemplate(), services.prompter, nullptr), services(services),
      parentWindow(parent) {
    Create();
    OnClicked(IDC_SAVEAUTO, [this] { OnSaveAuto(); });
    OnClicked(IDC_VIEWAFTERSAVING, [this] { OnViewAfterSaving(); });
    OnClicked(IDC_FTPAUTO, [this] { OnFtpAuto(); });
    OnClicked(IDC_APPENDTIME, [this] { OnAppendTime(); });
    OnClicked(IDC_SAVECURRENT, [this] { OnSaveCurrentImage(); });
    OnClicked(IDC_FTPLASTSAVED, [this] { OnFtpLastSavedImage(); });
    OnClicked(IDC_BROWSE, [this] { OnBrowse(); });
    OnClicked(IDC_IMAGEADDITIONS, [this] { OnImageAdditions(); });
}

// Covers a panel deleted with its view still attached; after PostNcDestroy the pointer is already
// null and this does nothing.
ccamaction::~ccamaction() {
    CloseLiveView();
}

// One list serves both directions, so a control added here is both shown and read. It ties each
// control to its field in the record and passes on the length limits where there are any.
void ccamaction::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_CAMERAURL, settings.cameraUrl, kCameraUrlMaxLength);
    dx.Check(IDC_SAVEAUTO, settings.autoSave);
    dx.Check(IDC_VIEWAFTERSAVING, settings.viewAfterSave);
    dx.Text(IDC_SAVESECONDS, settings.saveSeconds);
    dx.Text(IDC_FILENAME, settings.fileName, kFileNameMaxLength);
    dx.Check(IDC_APPENDTIME, settings.appendTime);
    dx.Check(IDC_FTPAUTO, settings.autoFtp);
    dx.Text(IDC_FTPSERVER, settings.ftpServer, kFtpServerMaxLength);
    dx.Text(IDC_FTPSECONDS, settings.ftpSeconds);
    dx.Text(IDC_SAVEFOLDER, settings.saveFolder, kSaveFolderMaxLength);
    dx.Text(IDC_FTPPASSWORD, settings.ftpPassword);
    dx.Text(IDC_FTPUSER, settings.ftpUser);
    dx.Text(IDC_FTPFOLDER, settings.ftpFolder);
}

// Attach the view before OpenCamera if stored switches are to reach it: the load hooks act only on
// a view that is already set, and nothing here hands the switches over later.
void ccamaction::SetLiveView(capture::camview* view) {
    liveView = view;
    UpdateData(false);
}

// Only forgets the view, without closing it; CloseLiveView does both.
void ccamaction::ClearLiveView() {
    liveView = nullptr;
}

void ccamaction::OpenCamera(const QString& address) {
    HandlerScope scope(*this); // the load's error box lets the user close this window
    // The full URL stays in streamUrl; the record gets just the masked form.
    streamUrl = capture::StreamUrlFor(address);
    // The URL names the settings key and is shown: a password in it is masked.
    settings.cameraUrl = media::MaskUrlPassword(streamUrl);
    LoadSettings();
    const QString face = FaceName(settings.captionFont);
    // A face must start with a capital A to Z to count as set: "Arial" is kept, while "arial" or
    // an empty name has the whole caption font, size included, replaced by the panel's own.
    if (face.isEmpty() || face[0] < QChar('A') || face[0] > QChar('Z'))
        settings.captionFont = LogFontFromQFont(font());
    // Set again because the load fills the record and may have put a stored URL in its place.
    settings.cameraUrl = media::MaskUrlPassword(streamUrl);
    UpdateData(false);
}

void ccamaction::LoadSettings() {
    LoadHooks hooks;
    // The hooks look at liveView when they are called, not when they are made, so a view that has
    // gone by then is skipped. They only turn switches on; a stored "off" leaves the view as it
    // was.
    hooks.turnOnViewSwitch = [this] {
        if (liveView)
            liveView->viewAfterSave = true;
    };
    hooks.turnOnSaveSwitch = [this] {
        if (liveView)
            liveView->autoSave = true;
    };
    hooks.showError = [this](const QString& text) {
        prompter().messageBox(nullptr, text, QStringLiteral("Error!"), MessageIcon::None,
                              MessageButtons::Ok);
    };
    // The qualifier picks the namespace's function; the bare name would find this method. A name
    // before :: is looked up among namespaces and types, so the member called settings does not
    // get in the way.
    settings::LoadSettings(services.store, settings, hooks);
}

void ccamaction::SaveSettings() {
    settings::SaveSettings(services.store, settings);
}

// Works from the record as last read, not from the control, and gives 0 for an empty text.
std::int32_t ccamaction::GetSaveInterval() const {
    return settings.saveSeconds.isEmpty()
               ? 0
               : core::ParseLeadingLong(settings.saveSeconds.toStdString());
}

std::int32_t ccamaction::GetFtpInterval() const {
    return settings.ftpSeconds.isEmpty()
               ? 0
               : core::ParseLeadingLong(settings.ftpSeconds.toStdString());
}

// Builds the path and bare name for the next picture and remembers both, so that a later FTP send
// can find the file. With folder /pics, no file name, appended time and a clock at 1700000000, it
// returns /pics/image1700000000.jpg and sets bareName to image1700000000.jpg.
QString ccamaction::MakeOutputFileName(QString& bareName) {
    HandlerScope scope(*this); // reading the controls may show a box
    UpdateData(true);
    // Without a folder the previous path is returned, empty if there was none, and bareName is
    // left untouched.
    if (settings.saveFolder.isEmpty())
        return lastSavedPath;
    const QString stem = settings.fileName.isEmpty() ? QStringLiteral("image") : settings.fileName;
    lastSavedPath = settings.saveFolder + QLatin1Char('/') + stem;
    lastSavedName = stem;
    if (settings.appendTime) {
        const QString seconds = QString::number(services.clock.now());
        lastSavedPath += seconds;
        lastSavedName += seconds;
    }
    lastSavedPath += QStringLiteral(".jpg");
    lastSavedName += QStringLiteral(".jpg");
    bareName = lastSavedName;
    return lastSavedPath;
}

void ccamaction::GetFtpParameters(QString& server, QString& folder, QString& user,
                                  QString& password) const {
    server = settings.ftpServer;
    folder = settings.ftpFolder;
    user = settings.ftpUser;
    password = settings.ftpPassword;
}

void ccamaction::OnSaveAuto() {
    // Read first: until then the record holds the state from before the click.
    UpdateData(true);
    if (liveView)
        liveView->autoSave = settings.autoSave != 0;
}

void ccamaction::OnViewAfterSaving() {
    UpdateData(true);
    if (liveView)
        liveView->viewAfterSave = settings.viewAfterSave != 0;
}

void ccamaction::OnFtpAuto() {
    UpdateData(true);
    if (liveView)
        liveView->autoFtp = settings.autoFtp != 0;
}

// No view needs telling: the flag takes effect when MakeOutputFileName builds the next name.
void ccamaction::OnAppendTime() {
    UpdateData(true);
}

void ccamaction::OnSaveCurrentImage() {
    QString bareName;
    // Called for its effect on lastSavedPath, which the steps below use.
    MakeOutputFileName(bareName);
    if (!liveView)
        return;
    // A grab the control reports as failed ends the handling: nothing to show.
    if (!liveView->ComposeAndSave(lastSavedPath))
        return;
    // Tested again in case the view was detached during the save.
    if (liveView)
        liveView->ShowSavedImage(lastSavedPath);
}

void ccamaction::OnFtpLastSavedImage() {
    if (!liveView)
        return;
    QString server, folder, user, password;
    GetFtpParameters(server, folder, user, password);
    // Sends the file last named by MakeOutputFileName; no new picture is taken.
    liveView->FtpUpload(lastSavedPath, lastSavedName, server, folder, user, password);
}

// Lets the user pick a file but keeps only its folder: /home/pics/a.jpg sets /home/pics.
void ccamaction::OnBrowse() {
    FileChooserOptions options;
    options.title = QStringLiteral("Image Save Location");
    options.filters = {{QStringLiteral("JPEG File (*.jpg;*.jpeg)"), QStringLiteral("*.jpg;*.jpeg")},
                       {QStringLiteral(" All Files (*.*)"), QStringLiteral("*.*")}};
    options.promptOverwrite = true;
    options.pathMustExist = true;
    std::optional<QString> chosen = prompter().chooseOpenFile(this, options);
    if (!chosen)
        return;
    const qsizetype slash = chosen->lastIndexOf(QLatin1Char('/'));
    // A file directly under the root would leave an empty folder, which MakeOutputFileName takes
    // as none chosen, so the old folder stays.
    if (slash == 0)
        return;
    settings.saveFolder = slash > 0 ? chosen->left(slash) : *chosen;
    UpdateData(false);
}

void ccamaction::OnOK() {
    CloseAndStore();
}

// Cancel does not discard edits; it stores them just as OK does.
void ccamaction::OnCancel() {
    CloseAndStore();
}

void ccamaction::CloseFromLiveView() {
    OnCancel();
}

// Reads the controls, stores the record, then destroys the window; the controls must be read while
// they still exist. A second call after the window is gone returns at once, so nothing is stored
// twice.
void ccamaction::CloseAndStore() {
    if (IsWindowDestroyed())
        return;
    HandlerScope scope(*this);
    UpdateData(true); // a failed read still stores what was taken in
    if (IsWindowDestroyed())
        return; // closed meanwhile, from the box's event loop
    SaveSettings();
    DestroyWindow();
}

// The view goes first, while the panel is still whole. Deletion is left to DeleteWhenIdle because
// a handler of this object, such as CloseAndStore, may still be running.
void ccamaction::PostNcDestroy() {
    CloseLiveView();
    DeleteWhenIdle();
}

void ccamaction::CloseLiveView() {
    if (capture::camview* view = liveView) {
        // Both links are cut before the view is closed. Otherwise its closing could come back
        // through CloseFromLiveView, or a repeated call here could close it twice.
        liveView = nullptr;
        view->ClearActionPanel();
        view->OnCancel();
    }
}

} // namespace qb::settings
