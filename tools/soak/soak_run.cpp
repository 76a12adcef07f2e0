/*
 * Drives the camera windows against simulated cameras and, when port 21 can be used, an FTP
 * server, then decides whether the run passed. Run() starts the processes and enters the main
 * window's modal loop; from there timers do the work: OpenCameras() sets the windows up,
 * PollSaves() counts saved files, TakeSample() adds a row, and StopFtp() and RestartFtp() stage
 * one outage. Finish() ends that loop, and Abort() goes through it too. Judge() comes after the
 * loop and the log reading, since it compares the rows, box counts and upload times collected by
 * then.
 */
#include "tools/soak/soak_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include "app/camera_windows.h"
#include "app/main_window.h"
#include "app/main_window_template.h"
#include "capture/stream_url.h"
#include "tests/support/camera_pair_fixture.h"
#include "tools/soak/process_resources.h"
#include "windows/camera_panel.h"
#include "windows/live_view_window.h"
#include "windows/overlay_dialog.h"
#include "windows/overlay_dialog_template.h"

namespace qb::soak {

using windows::CameraPanel;

namespace {

const QString kFtpUser = QStringLiteral("soak");
const QString kFtpPassword = QStringLiteral("soak-pass-1");
const QString kFtpFolder = QStringLiteral("up");
constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 720;
constexpr int kSaveSeconds = 1;
constexpr int kPollMs = 250;           // saves come two seconds apart at the least
constexpr int kRestartGraceMs = 15000; // uploads already running when the server came back

// Flushed line by line, so progress shows at once even when the output goes to a file or a pipe.
void Say(const QString& text) {
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// A file's identity and change time: an atomic save gives it a new inode.
struct FileStamp {
    ino_t inode = 0;
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> StampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileStamp{st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

test::FtpServerProcess::Options FtpOptions(const QString& home,
                                           std::chrono::milliseconds waitForPort) {
    test::FtpServerProcess::Options options;
    options.user = kFtpUser;
    options.password = kFtpPassword;
    options.home = home;
    options.port = 21; // where the program's uploads always go
    options.waitForPort = waitForPort;
    // Four cameras uploading for hours: the single-loop server fell behind
    // under load and its late answers looked like the program's failures.
    options.threaded = true;
    return options;
}

bool IsChecked(dialogs::Dialog& dialog, int id) {
    auto* button = dialog.Item<QAbstractButton>(id);
    return button && button->isChecked();
}

// A click toggles the box, so it is sent just when the state differs. Clicking, instead of setting
// the state, lets the dialog react as it does to a user.
void SetChecked(dialogs::Dialog& dialog, int id, bool on) {
    if (IsChecked(dialog, id) != on)
        dialog.ClickButton(id);
}

// Whole minutes print without decimals, others with two: 3 gives "3", and a reading at 10 s,
// minute 0.1667, gives "0.17".
QString MinuteText(double minute) {
    return QString::number(minute, 'f', minute == std::floor(minute) ? 0 : 2);
}

} // namespace

struct SoakRun::Camera {
    QString label;
    QStringList faults; // options of the simulated camera
    test::TestcamProcess process;
    // These pointers turn null when a window is destroyed, which is how Finish() notices one that
    // closed during the run.
    QPointer<CameraPanel> panel;
    QPointer<windows::LiveViewWindow> view;
    QString file;
    // Empty until the file is first seen, so the first save counts as a change.
    std::optional<FileStamp> stamp;
    int saved = 0;
};

SoakRun::SoakRun(const SoakOptions& options) : options_(options) {
    // The length of this list sets the number of cameras, cam1 to cam4; the first and last get no
    // fault options. OpenCameras() announces the number as a fixed word.
    const QList<QStringList> faults = {{},
                                       {QStringLiteral("--drop-after"), QStringLiteral("200")},
                                       {QStringLiteral("--junk-between-parts")},
                                       {}};
    for (int i = 0; i < faults.size(); ++i) {
        auto camera = std::make_unique<Camera>();
        camera->label = QStringLiteral("cam%1").arg(i + 1);
        camera->faults = faults[i];
        camera->file = saves_.filePath(camera->label + QStringLiteral(".jpg"));
        cameras_.push_back(std::move(camera));
    }
    // Qt's default coarse timers may be off by 5 percent, 3 s in a 60 s interval. TakeSample()
    // derives its minute from the row count, so the ticks have to keep to the plan.
    pollTimer_.setTimerType(Qt::PreciseTimer);
    sampleTimer_.setTimerType(Qt::PreciseTimer);
    connect(&pollTimer_, &QTimer::timeout, this, &SoakRun::PollSaves);
    connect(&sampleTimer_, &QTimer::timeout, this, &SoakRun::TakeSample);
}

// Defined here because Camera is complete here, which the unique pointers in cameras_ need in
// order to delete.
SoakRun::~SoakRun() = default;

// Returns 2 when the run could not be set up or was cut short, otherwise the 0 or 1 of Judge().
// The temporary folders are checked first, since the steps below write into them.
int SoakRun::Run() {
    for (const QTemporaryDir* dir : {&work_, &saves_, &ftpHome_, &storeFolder_}) {
        if (!dir->isValid()) {
            Say(QStringLiteral("soak: no temporary folder: %1").arg(dir->errorString()));
            return 2;
        }
    }
    Say(QStringLiteral("soak: %1 minutes, readings every %2 s, files in %3")
            .arg(options_.minutes)
            .arg(options_.sampleSeconds)
            .arg(saves_.path()));
    if (!StartCameras())
        return 2;
    StartFtp();

    // A 64 x 64 watermark whose white surround the colour key removes.
    QImage mark(64, 64, QImage::Format_RGB32);
    mark.fill(Qt::white);
    QPainter painter(&mark);
    painter.setBrush(QColor(200, 30, 40));
    painter.drawEllipse(QRectF(6, 6, 52, 52));
    painter.end();
    watermarkPath_ = work_.filePath(QStringLiteral("mark.png"));
    if (!mark.save(watermarkPath_)) {
        Say(QStringLiteral("soak: cannot write the watermark picture"));
        return 2;
    }

    store_ = std::make_unique<registry::Store>(storeFolder_.filePath("registry.sqlite"));
    windows_ = std::make_unique<app::CameraWindows>(
        capture::CameraServices{clock_, *store_, nullptr, &logins_},
        windows::WindowServices{prompter_});
    const QString previousFolder = QDir::currentPath();
    QDir::setCurrent(work_.path()); // the main window keeps its history here
    mainWindow_ = std::make_unique<app::MainWindow>(prompter_, windows_.get());
    // Queued, so it runs inside the event loop of DoModal(); called directly, it would open the
    // cameras before that loop had begun.
    QTimer::singleShot(0, this, &SoakRun::OpenCameras);
    mainWindow_->DoModal(); // as the program runs it; Finish() ends it
    // The modal loop has ended, so objects given to deleteLater() are destroyed here, while the
    // main window still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mainWindow_.reset();
    QDir::setCurrent(previousFolder);
    for (auto& camera : cameras_)
        camera->process.Stop();
    ftp_.Stop();

    // The server's log is read once, now: reading it during the run would make
    // this process's memory grow with the log.
    uploadTimes_ = UploadTimes();
    for (Row& row : rows_)
        row.uploaded = UploadsUntil(uploadTimes_, row.wallMs);
    if (!setupError_.isEmpty()) {
        PrintTable();
        Say(QStringLiteral("soak: did not run to its end: %1").arg(setupError_));
        return 2;
    }
    return Judge();
}

bool SoakRun::StartCameras() {
    for (auto& camera : cameras_) {
        QStringList arguments{QStringLiteral("--size"),
                              QStringLiteral("%1x%2").arg(kFrameWidth).arg(kFrameHeight),
                              QStringLiteral("--fps"), QStringLiteral("25")};
        arguments << camera->faults;
        if (!camera->process.Start(arguments)) {
            Say(QStringLiteral("soak: %1: %2").arg(camera->label, camera->process.ErrorText()));
            return false;
        }
        Say(QStringLiteral("soak: %1 at %2 %3")
                .arg(camera->label, camera->process.Address(), camera->faults.join(u' ')));
    }
    return true;
}

// A missing folder, a taken port or a failed start leaves ftpUsed_ false and the reason in
// ftpNote_, which Judge() prints again; the run itself goes on. The port is tested just before the
// start, so no time to wait for it is given.
void SoakRun::StartFtp() {
    // The program always connects to port 21.
    if (!QDir(ftpHome_.path()).mkdir(kFtpFolder)) {
        ftpNote_ = QStringLiteral("no FTP home folder");
    } else if (test::IsListening(QStringLiteral("127.0.0.1"), 21)) {
        ftpNote_ = QStringLiteral("port 21 is taken by another program");
    } else {
        const auto started = ftp_.Start(FtpOptions(ftpHome_.path(), std::chrono::seconds(0)));
        if (started == test::FtpServerProcess::StartResult::Ready)
            ftpUsed_ = true;
        else
            ftpNote_ = ftp_.ErrorText();
    }
    if (ftpUsed_)
        Say(QStringLiteral("soak: FTP server on 127.0.0.1:21"));
    else
        Say(QStringLiteral("soak: running without FTP: %1").arg(ftpNote_));
}

void SoakRun::OpenCameras() {
    if (finished_)
        return; // interrupted before the cameras were opened
    for (auto& camera : cameras_) {
        if (!OpenCamera(*camera)) {
            Abort(QStringLiteral("%1 could not be opened and set up").arg(camera->label));
            return;
        }
    }
    // Started after the last camera is set up, so set-up time does not count in Minutes() or in
    // the saves due.
    sinceOpened_.start();
    Say(QStringLiteral("soak: four cameras saving%1")
            .arg(ftpUsed_ ? QStringLiteral(" and uploading") : QString()));
    Say(QStringLiteral("minute  RSS MiB  fds  threads  saved  boxes  note"));
    TakeSample();
    pollTimer_.start(kPollMs);
    sampleTimer_.start(options_.sampleSeconds * 1000);
    if (ftpUsed_) {
        // For 30 minutes: the stop comes at 900 + 10 = 910 s, clear of a reading at 900 s. A tenth
        // of the run, 180 s, is cut to an outage of 60 s, so the restart is at 970 s. The longest
        // run main() allows, 1440 minutes, is 86,400,000 ms and fits an int.
        const int totalMs = options_.minutes * 60000;
        const int stopMs = totalMs / 2 + 10000;
        const int outageMs = std::clamp(totalMs / 10, 10000, 60000);
        QTimer::singleShot(stopMs, Qt::PreciseTimer, this, &SoakRun::StopFtp);
        QTimer::singleShot(stopMs + outageMs, Qt::PreciseTimer, this, &SoakRun::RestartFtp);
    }
}

bool SoakRun::OpenCamera(Camera& camera) {
    const QString address = camera.process.Address();
    mainWindow_->SetDlgItemText(app::IDC_CAMURL, address);
    mainWindow_->ClickButton(app::IDC_OPENCAMURL);
    const QString url = capture::StreamUrlFor(address);
    // The click gives back no pointers, so the new windows are found by their stream URL. The
    // check for destroyed windows passes over closed ones that Qt still lists.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* panel = qobject_cast<CameraPanel*>(w);
        if (panel && !panel->IsWindowDestroyed() && panel->GetCamera().StreamUrl() == url)
            camera.panel = panel;
        auto* view = qobject_cast<windows::LiveViewWindow*>(w);
        if (view && !view->IsWindowDestroyed() && view->GetCamera().StreamUrl() == url)
            camera.view = view;
    }
    if (!camera.panel || !camera.view)
        return false;
    CameraPanel& panel = *camera.panel;

    panel.SetDlgItemText(windows::IDC_SAVEFOLDER, saves_.path());
    panel.SetDlgItemText(windows::IDC_SAVESECONDS, QString::number(kSaveSeconds));
    // One file per camera, replaced by every save: the disk use stays flat.
    panel.SetDlgItemText(windows::IDC_FILENAME, camera.label);
    SetChecked(panel, windows::IDC_APPENDTIME, false);
    if (ftpUsed_) {
        panel.SetDlgItemText(windows::IDC_FTPSERVER, QStringLiteral("127.0.0.1"));
        panel.SetDlgItemText(windows::IDC_FTPFOLDER, kFtpFolder);
        panel.SetDlgItemText(windows::IDC_FTPUSER, kFtpUser);
        panel.SetDlgItemText(windows::IDC_FTPPASSWORD, kFtpPassword);
        panel.SetDlgItemText(windows::IDC_FTPSECONDS, QStringLiteral("2"));
    }
    // The boxes below are ticked last, so folder, file name, server and overlay are in place when
    // saving starts.
    if (!ApplyImageAdditions(panel))
        return false;
    SetChecked(panel, windows::IDC_SAVEAUTO, true);
    SetChecked(panel, windows::IDC_FTPAUTO, ftpUsed_);
    // Judged by the camera's settings in effect, not by the controls, so a tick that did not take
    // hold makes the set-up fail. The view is tested again because the modal dialog above let
    // other events run.
    const capture::Camera& inEffect = panel.GetCamera();
    return camera.view && inEffect.AutoSave() && inEffect.AutoFtp() == ftpUsed_;
}

bool SoakRun::ApplyImageAdditions(CameraPanel& panel) {
    const QString caption = QStringLiteral("Quillbeam soak - %1\r\nsaved every other second")
                                .arg(panel.GetCamera().StreamUrl());
    const QString markPath = watermarkPath_;
    // Shared and captured by copy, since the callback may outlive this call.
    auto answered = std::make_shared<bool>(false);
    // The button runs the dialog modally; the timer answers it from inside that run.
    test::WhenModal(mainWindow_.get(), [=](QWidget* w) {
        auto* dialog = qobject_cast<windows::OverlayDialog*>(w);
        if (!dialog)
            return;
        dialog->SetDlgItemText(windows::IDC_CAPTIONTEXT, caption);
        dialog->SetDlgItemText(windows::IDC_TEXTX, QStringLiteral("16"));
        dialog->SetDlgItemText(windows::IDC_TEXTY, QStringLiteral("16"));
        SetChecked(*dialog, windows::IDC_USEWATERMARK, true);
        dialog->SetDlgItemText(windows::IDC_WATERMARKPATH, markPath);
        // 1280 - 84 = 1196, and 64 pixels of width end at 1260: the mark keeps 20 pixels from the
        // right edge, and likewise from the bottom, 636 + 64 = 700 of 720.
        dialog->SetDlgItemText(windows::IDC_WATERMARKX, QString::number(kFrameWidth - 84));
        dialog->SetDlgItemText(windows::IDC_WATERMARKY, QString::number(kFrameHeight - 84));
        dialog->SetDlgItemText(windows::IDC_WATERMARKWIDTH, QStringLiteral("64"));
        dialog->SetDlgItemText(windows::IDC_WATERMARKHEIGHT, QStringLiteral("64"));
        SetChecked(*dialog, windows::IDC_USETRANSPARENT, true);
        // Low 250 and high 255 take in the white surround at 255 and leave out the ellipse colour
        // (200, 30, 40).
        for (int id : {windows::IDC_LOWRED, windows::IDC_LOWGREEN, windows::IDC_LOWBLUE})
            dialog->SetDlgItemText(id, QStringLiteral("250"));
        for (int id : {windows::IDC_HIGHRED, windows::IDC_HIGHGREEN, windows::IDC_HIGHBLUE})
            dialog->SetDlgItemText(id, QStringLiteral("255"));
        dialog->Command(dialogs::IDOK);
        *answered = !dialog->isVisible();
        if (!*answered)
            dialog->Command(dialogs::IDCANCEL); // a value was refused: do not hang here
    });
    panel.ClickButton(windows::IDC_IMAGEADDITIONS);
    if (panel.IsWindowDestroyed())
        return false;
    const settings::OverlaySettings overlay = panel.GetCamera().OverlayInEffect();
    return *answered && overlay.useWatermark == 1 && overlay.watermarkPath == markPath &&
           overlay.captionText.startsWith(QStringLiteral("Quillbeam soak"));
}

// Counts at most one change per camera and call; with a poll every 250 ms and about 2 s between
// saves, two are not merged into one. A missing file changes nothing. TakeSample(), StopFtp() and
// ReleaseBoxes() also call it, to have counts current to the moment.
void SoakRun::PollSaves() {
    for (auto& camera : cameras_) {
        const std::optional<FileStamp> stamp = StampOf(camera->file);
        if (stamp && stamp != camera->stamp) {
            ++camera->saved;
            camera->stamp = stamp;
        }
    }
}

void SoakRun::TakeSample() {
    PollSaves();
    Row row;
    // The reading's place in the plan; the timer keeps it to within milliseconds.
    row.minute = double(rows_.size()) * options_.sampleSeconds / 60.0;
    const std::optional<ProcessResources> own = ReadOwnResources();
    // After a failed reading the sample keeps its zeros, minute 0 included, which puts it in the
    // warm-up that growth_rule.h leaves out.
    if (!own) {
        failures_ << QStringLiteral("/proc/self could not be read");
    } else {
        row.resources = ResourceSample{row.minute, own->rssMiB, own->fds, own->threads};
    }
    for (const auto& camera : cameras_) {
        row.savedPerCamera.push_back(camera->saved);
        row.saved += camera->saved;
    }
    // Wall-clock time, because UploadTimes() reads wall-clock stamps from the server's log and the
    // two are compared.
    row.wallMs = QDateTime::currentMSecsSinceEpoch();
    row.boxes = prompter_.Total();
    row.note = pendingNote_;
    pendingNote_.clear();
    rows_.push_back(row);
    Say(QStringLiteral("%1 %2 %3 %4 %5 %6  %7")
            .arg(MinuteText(row.minute), 6)
            .arg(row.resources.rssMiB, 8, 'f', 1)
            .arg(row.resources.fds, 4)
            .arg(row.resources.threads, 8)
            .arg(row.saved, 6)
            .arg(row.boxes, 6)
            .arg(row.note));
    if (rows_.size() * options_.sampleSeconds >= std::size_t(options_.minutes) * 60)
        Finish();
}

void SoakRun::StopFtp() {
    // The counts are taken before the server goes, as the baseline for the outage. Boxes are also
    // held before it goes, so the first upload to fail already finds holding on.
    boxesAtStop_ = prompter_.Total();
    stopWallMs_ = QDateTime::currentMSecsSinceEpoch();
    PollSaves();
    savedWhenHeld_.clear();
    for (const auto& camera : cameras_)
        savedWhenHeld_.push_back(camera->saved);
    prompter_.HoldBoxes(); // nobody answers the upload boxes from now on
    ftp_.Stop();
    pendingNote_ += QStringLiteral("FTP server stopped at %1 min; ").arg(Minutes(), 0, 'f', 1);
}

void SoakRun::RestartFtp() {
    // Another program may have taken the port meanwhile: wait a little for it.
    if (ftp_.Start(FtpOptions(ftpHome_.path(), std::chrono::seconds(10))) !=
        test::FtpServerProcess::StartResult::Ready) {
        // Judge() then leaves resumption unjudged, and the held boxes wait until Finish() releases
        // them.
        ftpBackOnPort_ = false;
        pendingNote_ += QStringLiteral("FTP server could not restart (%1); ").arg(ftp_.ErrorText());
        return;
    }
    pendingNote_ += QStringLiteral("FTP server restarted at %1 min; ").arg(Minutes(), 0, 'f', 1);
    QTimer::singleShot(kRestartGraceMs, this, [this] {
        boxesAfterRestart_ = prompter_.Total();
        restartedWallMs_ = QDateTime::currentMSecsSinceEpoch();
        ReleaseBoxes();
    });
}

void SoakRun::ReleaseBoxes() {
    // heldMs_ doubles as the mark that the boxes were released: the restart timer and Finish()
    // both come here, and the second call must not overwrite the first measurement. An empty
    // savedWhenHeld_ means no outage began.
    if (savedWhenHeld_.empty() || heldMs_ >= 0)
        return;
    PollSaves();
    savedWhenReleased_.clear();
    for (const auto& camera : cameras_)
        savedWhenReleased_.push_back(camera->saved);
    heldMs_ = QDateTime::currentMSecsSinceEpoch() - stopWallMs_;
    // Queued: the loops held return only after this handler has.
    QTimer::singleShot(0, this, [this] { prompter_.ReleaseHeldBoxes(); });
    pendingNote_ += QStringLiteral("upload boxes answered after %1 s; ").arg(heldMs_ / 1000);
}

void SoakRun::Finish() {
    if (finished_)
        return;
    // Set before the rest, so a call that arrives while windows are closing returns at once.
    finished_ = true;
    ReleaseBoxes();
    // Released directly as well: this may be running inside the innermost held loop, and DoModal()
    // cannot return until the loops nested in it have. The queued call from ReleaseBoxes() then
    // finds an empty list.
    prompter_.ReleaseHeldBoxes();
    pollTimer_.stop();
    sampleTimer_.stop();
    for (auto& camera : cameras_) {
        // After a failed set-up some windows may not have been opened, so their absence is no
        // failure then.
        if (setupError_.isEmpty() && (!camera->panel || !camera->view))
            failures_ << QStringLiteral("%1's windows closed by themselves").arg(camera->label);
        if (camera->panel)
            camera->panel->Command(dialogs::IDCANCEL); // stores its settings, closes both
    }
    mainWindow_->Command(dialogs::IDOK); // Exit: writes the history, ends the modal run
}

void SoakRun::Interrupt() {
    if (finished_)
        return;
    Say(QStringLiteral("soak: interrupted"));
    Abort(QStringLiteral("interrupted"));
}

void SoakRun::Abort(const QString& why) {
    // Set first, because Finish() reads it to decide whether absent windows count as failures.
    setupError_ = why;
    Finish();
}

void SoakRun::JudgeSavesWhileBoxesOpen() {
    if (heldMs_ < 0 || savedWhenReleased_.size() != cameras_.size())
        return;
    // Due: what the camera saved in the same time over the whole run (one save
    // every (interval + 1) s when the machine keeps up), less one for the edges.
    const double runMs = std::max<qint64>(1, sinceOpened_.elapsed());
    double expected = 0;
    int missed = 0;
    QStringList perCamera;
    for (std::size_t c = 0; c < cameras_.size(); ++c) {
        const int saved = savedWhenReleased_[c] - savedWhenHeld_[c];
        // A camera with 900 saves in 1800 s and boxes held for 75 s has 900 * 75 / 1800 = 37.5
        // due; int(37.5) - 1 = 36, so 35 saves mean one missed and 36 none.
        const double due = cameras_[c]->saved * double(heldMs_) / runMs;
        expected = std::max(expected, due);
        // Cut off at zero per camera, so one that saved more than its due cannot hide another's
        // loss.
        missed += std::max(0, int(due) - 1 - saved);
        perCamera << QStringLiteral("%1 %2").arg(cameras_[c]->label).arg(saved);
    }
    Say(QStringLiteral("while the upload boxes stayed open for %1 s: saves missed %2 (about %3 "
                       "due per camera; saved: %4); most boxes open over one window: %5")
            .arg(heldMs_ / 1000)
            .arg(missed)
            .arg(expected, 0, 'f', 1)
            .arg(perCamera.join(QStringLiteral(", ")))
            .arg(prompter_.MostOpenOverOneWindow()));
    if (missed > 0)
        failures_ << QStringLiteral("%1 saves missed while the upload boxes were open").arg(missed);
    if (prompter_.MostOpenOverOneWindow() > 1)
        failures_ << QStringLiteral("%1 upload boxes open at once over one window")
                         .arg(prompter_.MostOpenOverOneWindow());
}

std::vector<qint64> SoakRun::UploadTimes() const {
    std::vector<qint64> times;
    if (!ftpUsed_)
        return times;
    // "2026-01-31 12:00:00,123 127.0.0.1:4000-[user] STOR /path completed=1 bytes=..."
    for (const QString& line : ftp_.Log().split(u'\n')) {
        if (!line.contains(QLatin1String(" STOR ")) || !line.contains(QLatin1String("completed=1")))
            continue;
        // The stamp is 23 characters, 10 for the date, a space and 12 for the time; it is read as
        // local time and turned into the epoch milliseconds that the rows use.
        const QDateTime at =
            QDateTime::fromString(line.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz"));
        if (at.isValid())
            times.push_back(at.toMSecsSinceEpoch());
    }
    // UploadsUntil() does a binary search, which needs ascending times.
    std::sort(times.begin(), times.end());
    return times;
}

// Counts times up to and including wallMs: for 100, 200, 200, 300 and wallMs 200 the result is 3.
int SoakRun::UploadsUntil(const std::vector<qint64>& times, qint64 wallMs) {
    return int(std::upper_bound(times.begin(), times.end(), wallMs) - times.begin());
}

double SoakRun::Minutes() const {
    return sinceOpened_.isValid() ? double(sinceOpened_.elapsed()) / 60000.0 : 0.0;
}

void SoakRun::PrintTable() const {
    Say(QString());
    Say(QStringLiteral("| minute | RSS MiB | fds | threads | files saved | uploads done | boxes "
                       "shown | note |"));
    Say(QStringLiteral("|---|---|---|---|---|---|---|---|"));
    for (const Row& row : rows_) {
        Say(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 |")
                .arg(MinuteText(row.minute))
                .arg(row.resources.rssMiB, 0, 'f', 1)
                .arg(row.resources.fds)
                .arg(row.resources.threads)
                .arg(row.saved)
                .arg(row.uploaded)
                .arg(row.boxes)
                .arg(row.note.chopped(row.note.endsWith(QLatin1String("; ")) ? 2 : 0)));
    }
    Say(QString());
}

// Adds to the failures noted during the run and goes through the checks without stopping at the
// first, so one run reports them together.
int SoakRun::Judge() {
    const std::vector<qint64>& uploads = uploadTimes_;
    PrintTable();
    std::vector<ResourceSample> samples;
    for (const Row& row : rows_)
        samples.push_back(row.resources);
    const GrowthVerdict growth = JudgeGrowth(samples);
    if (!growth.judged)
        Say(QStringLiteral("growth: not judged, too few readings after the warm-up"));
    for (const QString& line : growth.details)
        Say(QStringLiteral("growth: ") + line);
    for (const QString& line : growth.exceeded)
        failures_ << QStringLiteral("grew: ") + line;

    if (rows_.size() < 2)
        failures_ << QStringLiteral("the run ended before its second reading");
    // Starts at the second row, as each is compared with the one before. Counts must rise
    // strictly, so the reading interval has to be longer than the gap between saves.
    for (std::size_t i = 1; i < rows_.size(); ++i) {
        for (std::size_t c = 0; c < cameras_.size(); ++c) {
            if (rows_[i].savedPerCamera[c] <= rows_[i - 1].savedPerCamera[c])
                failures_ << QStringLiteral("%1 saved nothing between minute %2 and %3")
                                 .arg(cameras_[c]->label, MinuteText(rows_[i - 1].minute),
                                      MinuteText(rows_[i].minute));
        }
    }
    QStringList perCamera;
    for (const auto& camera : cameras_)
        perCamera << QStringLiteral("%1 %2").arg(camera->label).arg(camera->saved);
    Say(QStringLiteral("saves per camera: ") + perCamera.join(QStringLiteral(", ")));

    QStringList boxes;
    for (auto it = prompter_.ByCaption().begin(); it != prompter_.ByCaption().end(); ++it)
        boxes << QStringLiteral("\"%1\" %2 (last: %3)")
                     .arg(it.key())
                     .arg(it.value())
                     .arg(prompter_.LastText(it.key()));
    Say(QStringLiteral("boxes by caption: ") +
        (boxes.isEmpty() ? QStringLiteral("none") : boxes.join(QStringLiteral(", "))));

    if (!ftpUsed_) {
        Say(QStringLiteral("uploads: not tried (%1)").arg(ftpNote_));
        if (prompter_.Total() > 0)
            failures_ << QStringLiteral("boxes were shown in a run without uploads");
    } else if (!ftpBackOnPort_ || restartedWallMs_ < 0) {
        // A server that stayed away adds no failure here, as there is nothing to measure
        // resumption against.
        Say(QStringLiteral("uploads: the server did not come back, resumption not judged"));
    } else {
        // With 2 boxes before the stop, 6 at the end of the grace time and 7 in total, 4 belong to
        // the outage and 3 to other times.
        const int outageBoxes = boxesAfterRestart_ - boxesAtStop_;
        const int otherBoxes = prompter_.Total() - outageBoxes;
        Say(QStringLiteral("uploads: %1 boxes while the server was away, %2 at other times")
                .arg(outageBoxes)
                .arg(otherBoxes));
        if (outageBoxes == 0)
            failures_ << QStringLiteral("no upload failed while the server was away");
        if (otherBoxes > 0)
            failures_ << QStringLiteral("%1 boxes while the server was up").arg(otherBoxes);
        JudgeSavesWhileBoxesOpen();
        if (UploadsUntil(uploads, stopWallMs_) == 0)
            failures_ << QStringLiteral("no upload arrived before the server went away");
        // The baseline is the end of the grace time, so an upload has to complete after that
        // moment to count as resumed.
        if (UploadsUntil(uploads, QDateTime::currentMSecsSinceEpoch()) <=
            UploadsUntil(uploads, restartedWallMs_))
            failures_ << QStringLiteral("uploads did not resume after the server came back");
    }

    if (failures_.isEmpty()) {
        Say(QStringLiteral("soak: PASSED"));
        return 0;
    }
    for (const QString& failure : failures_)
        Say(QStringLiteral("soak: FAILED: ") + failure);
    return 1;
}

} // namespace qb::soak
