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
    return options;
}

bool IsChecked(dialogs::Dialog& dialog, int id) {
    auto* button = dialog.Item<QAbstractButton>(id);
    return button && button->isChecked();
}

void SetChecked(dialogs::Dialog& dialog, int id, bool on) {
    if (IsChecked(dialog, id) != on)
        dialog.ClickButton(id);
}

QString MinuteText(double minute) {
    return QString::number(minute, 'f', minute == std::floor(minute) ? 0 : 2);
}

} // namespace

struct SoakRun::Camera {
    QString label;
    QStringList faults; // options of the simulated camera
    test::TestcamProcess process;
    QPointer<CameraPanel> panel;
    QPointer<windows::LiveViewWindow> view;
    QString file;
    std::optional<FileStamp> stamp;
    int saved = 0;
};

SoakRun::SoakRun(const SoakOptions& options) : options(options) {
    const QList<QStringList> faults = {{},
                                       {QStringLiteral("--drop-after"), QStringLiteral("200")},
                                       {QStringLiteral("--junk-between-parts")},
                                       {}};
    for (int i = 0; i < faults.size(); ++i) {
        auto camera = std::make_unique<Camera>();
        camera->label = QStringLiteral("cam%1").arg(i + 1);
        camera->faults = faults[i];
        camera->file = saves.filePath(camera->label + QStringLiteral(".jpg"));
        cameras.push_back(std::move(camera));
    }
    pollTimer.setTimerType(Qt::PreciseTimer);
    sampleTimer.setTimerType(Qt::PreciseTimer);
    connect(&pollTimer, &QTimer::timeout, this, &SoakRun::PollSaves);
    connect(&sampleTimer, &QTimer::timeout, this, &SoakRun::TakeSample);
}

SoakRun::~SoakRun() = default;

int SoakRun::Run() {
    for (const QTemporaryDir* dir : {&work, &saves, &ftpHome, &storeFolder}) {
        if (!dir->isValid()) {
            Say(QStringLiteral("soak: no temporary folder: %1").arg(dir->errorString()));
            return 2;
        }
    }
    Say(QStringLiteral("soak: %1 minutes, readings every %2 s, files in %3")
            .arg(options.minutes)
            .arg(options.sampleSeconds)
            .arg(saves.path()));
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
    watermarkPath = work.filePath(QStringLiteral("mark.png"));
    if (!mark.save(watermarkPath)) {
        Say(QStringLiteral("soak: cannot write the watermark picture"));
        return 2;
    }

    store = std::make_unique<registry::Store>(storeFolder.filePath("registry.sqlite"));
    windows = std::make_unique<app::CameraWindows>(capture::CameraServices{prompter, clock, *store},
                                                   windows::WindowServices{prompter, &logins});
    const QString previousFolder = QDir::currentPath();
    QDir::setCurrent(work.path()); // the main window keeps its history here
    mainWindow = std::make_unique<app::MainWindow>(prompter, windows.get());
    QTimer::singleShot(0, this, &SoakRun::OpenCameras);
    mainWindow->DoModal(); // as the program runs it; Finish() ends it
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mainWindow.reset();
    QDir::setCurrent(previousFolder);
    for (auto& camera : cameras)
        camera->process.stop();
    ftp.stop();

    // The server's log is read once, now: reading it during the run would make
    // this process's memory grow with the log.
    uploadTimes = UploadTimes();
    for (Row& row : rows)
        row.uploaded = UploadsUntil(uploadTimes, row.wallMs);
    if (!setupError.isEmpty()) {
        PrintTable();
        Say(QStringLiteral("soak: did not run to its end: %1").arg(setupError));
        return 2;
    }
    return Judge();
}

bool SoakRun::StartCameras() {
    for (auto& camera : cameras) {
        QStringList arguments{QStringLiteral("--size"),
                              QStringLiteral("%1x%2").arg(kFrameWidth).arg(kFrameHeight),
                              QStringLiteral("--fps"), QStringLiteral("25")};
        arguments << camera->faults;
        if (!camera->process.start(arguments)) {
            Say(QStringLiteral("soak: %1: %2").arg(camera->label, camera->process.errorText()));
            return false;
        }
        Say(QStringLiteral("soak: %1 at %2 %3")
                .arg(camera->label, camera->process.address(), camera->faults.join(u' ')));
    }
    return true;
}

void SoakRun::StartFtp() {
    // The program always connects to port 21.
    if (!QDir(ftpHome.path()).mkdir(kFtpFolder)) {
        ftpNote = QStringLiteral("no FTP home folder");
    } else if (test::IsListening(QStringLiteral("127.0.0.1"), 21)) {
        ftpNote = QStringLiteral("port 21 is taken by another program");
    } else {
        const auto started = ftp.start(FtpOptions(ftpHome.path(), std::chrono::seconds(0)));
        if (started == test::FtpServerProcess::Start::Ready)
            ftpUsed = true;
        else
            ftpNote = ftp.errorText();
    }
    if (ftpUsed)
        Say(QStringLiteral("soak: FTP server on 127.0.0.1:21"));
    else
        Say(QStringLiteral("soak: running without FTP: %1").arg(ftpNote));
}

void SoakRun::OpenCameras() {
    if (finished)
        return; // interrupted before the cameras were opened
    for (auto& camera : cameras) {
        if (!OpenCamera(*camera)) {
            Abort(QStringLiteral("%1 could not be opened and set up").arg(camera->label));
            return;
        }
    }
    sinceOpened.start();
    Say(QStringLiteral("soak: four cameras saving%1")
            .arg(ftpUsed ? QStringLiteral(" and uploading") : QString()));
    Say(QStringLiteral("minute  RSS MiB  fds  threads  saved  boxes  note"));
    TakeSample();
    pollTimer.start(kPollMs);
    sampleTimer.start(options.sampleSeconds * 1000);
    if (ftpUsed) {
        const int totalMs = options.minutes * 60000;
        const int stopMs = totalMs / 2 + 10000;
        const int outageMs = std::clamp(totalMs / 10, 10000, 60000);
        QTimer::singleShot(stopMs, Qt::PreciseTimer, this, &SoakRun::StopFtp);
        QTimer::singleShot(stopMs + outageMs, Qt::PreciseTimer, this, &SoakRun::RestartFtp);
    }
}

bool SoakRun::OpenCamera(Camera& camera) {
    const QString address = camera.process.address();
    mainWindow->SetDlgItemText(app::IDC_CAMURL, address);
    mainWindow->ClickButton(app::IDC_OPENCAMURL);
    const QString url = capture::StreamUrlFor(address);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* panel = qobject_cast<CameraPanel*>(w);
        if (panel && !panel->IsWindowDestroyed() && panel->GetCamera().StreamUrl() == url)
            camera.panel = panel;
        auto* view = qobject_cast<windows::LiveViewWindow*>(w);
        if (view && !view->IsWindowDestroyed() && view->StreamUrl() == url)
            camera.view = view;
    }
    if (!camera.panel || !camera.view)
        return false;
    CameraPanel& panel = *camera.panel;

    panel.SetDlgItemText(windows::IDC_SAVEFOLDER, saves.path());
    panel.SetDlgItemText(windows::IDC_SAVESECONDS, QString::number(kSaveSeconds));
    // One file per camera, replaced by every save: the disk use stays flat.
    panel.SetDlgItemText(windows::IDC_FILENAME, camera.label);
    SetChecked(panel, windows::IDC_APPENDTIME, false);
    if (ftpUsed) {
        panel.SetDlgItemText(windows::IDC_FTPSERVER, QStringLiteral("127.0.0.1"));
        panel.SetDlgItemText(windows::IDC_FTPFOLDER, kFtpFolder);
        panel.SetDlgItemText(windows::IDC_FTPUSER, kFtpUser);
        panel.SetDlgItemText(windows::IDC_FTPPASSWORD, kFtpPassword);
        panel.SetDlgItemText(windows::IDC_FTPSECONDS, QStringLiteral("2"));
    }
    if (!ApplyImageAdditions(panel))
        return false;
    SetChecked(panel, windows::IDC_SAVEAUTO, true);
    SetChecked(panel, windows::IDC_FTPAUTO, ftpUsed);
    const capture::Camera::EffectiveSettings& inEffect = panel.GetCamera().InEffect();
    return camera.view && inEffect.autoSave && inEffect.autoFtp == ftpUsed;
}

bool SoakRun::ApplyImageAdditions(CameraPanel& panel) {
    const QString caption = QStringLiteral("Quillbeam soak - %1\r\nsaved every other second")
                                .arg(panel.GetCamera().StreamUrl());
    const QString markPath = watermarkPath;
    auto answered = std::make_shared<bool>(false);
    // The button runs the dialog modally; the timer answers it from inside that run.
    test::WhenModal(mainWindow.get(), [=](QWidget* w) {
        auto* dialog = qobject_cast<windows::OverlayDialog*>(w);
        if (!dialog)
            return;
        dialog->SetDlgItemText(windows::IDC_CAPTIONTEXT, caption);
        dialog->SetDlgItemText(windows::IDC_TEXTX, QStringLiteral("16"));
        dialog->SetDlgItemText(windows::IDC_TEXTY, QStringLiteral("16"));
        SetChecked(*dialog, windows::IDC_USEWATERMARK, true);
        dialog->SetDlgItemText(windows::IDC_WATERMARKPATH, markPath);
        dialog->SetDlgItemText(windows::IDC_WATERMARKX, QString::number(kFrameWidth - 84));
        dialog->SetDlgItemText(windows::IDC_WATERMARKY, QString::number(kFrameHeight - 84));
        dialog->SetDlgItemText(windows::IDC_WATERMARKWIDTH, QStringLiteral("64"));
        dialog->SetDlgItemText(windows::IDC_WATERMARKHEIGHT, QStringLiteral("64"));
        SetChecked(*dialog, windows::IDC_USETRANSPARENT, true);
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
    const settings::OverlaySettings& overlay = panel.GetCamera().InEffect().overlay;
    return *answered && overlay.useWatermark == 1 && overlay.watermarkPath == markPath &&
           overlay.captionText.startsWith(QStringLiteral("Quillbeam soak"));
}

void SoakRun::PollSaves() {
    for (auto& camera : cameras) {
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
    row.minute = double(rows.size()) * options.sampleSeconds / 60.0;
    const std::optional<ProcessResources> own = ReadOwnResources();
    if (!own) {
        failures << QStringLiteral("/proc/self could not be read");
    } else {
        row.resources = ResourceSample{row.minute, own->rssMiB, own->fds, own->threads};
    }
    for (const auto& camera : cameras) {
        row.savedPerCamera.push_back(camera->saved);
        row.saved += camera->saved;
    }
    row.wallMs = QDateTime::currentMSecsSinceEpoch();
    row.boxes = prompter.total();
    row.note = pendingNote;
    pendingNote.clear();
    rows.push_back(row);
    Say(QStringLiteral("%1 %2 %3 %4 %5 %6  %7")
            .arg(MinuteText(row.minute), 6)
            .arg(row.resources.rssMiB, 8, 'f', 1)
            .arg(row.resources.fds, 4)
            .arg(row.resources.threads, 8)
            .arg(row.saved, 6)
            .arg(row.boxes, 6)
            .arg(row.note));
    if (rows.size() * options.sampleSeconds >= std::size_t(options.minutes) * 60)
        Finish();
}

void SoakRun::StopFtp() {
    boxesAtStop = prompter.total();
    stopWallMs = QDateTime::currentMSecsSinceEpoch();
    PollSaves();
    savedWhenHeld.clear();
    for (const auto& camera : cameras)
        savedWhenHeld.push_back(camera->saved);
    prompter.HoldBoxes(); // nobody answers the upload boxes from now on
    ftp.stop();
    pendingNote += QStringLiteral("FTP server stopped at %1 min; ").arg(Minutes(), 0, 'f', 1);
}

void SoakRun::RestartFtp() {
    // Another program may have taken the port meanwhile: wait a little for it.
    if (ftp.start(FtpOptions(ftpHome.path(), std::chrono::seconds(10))) !=
        test::FtpServerProcess::Start::Ready) {
        ftpBackOnPort = false;
        pendingNote += QStringLiteral("FTP server could not restart (%1); ").arg(ftp.errorText());
        return;
    }
    pendingNote += QStringLiteral("FTP server restarted at %1 min; ").arg(Minutes(), 0, 'f', 1);
    QTimer::singleShot(kRestartGraceMs, this, [this] {
        boxesAfterRestart = prompter.total();
        restartedWallMs = QDateTime::currentMSecsSinceEpoch();
        ReleaseBoxes();
    });
}

void SoakRun::ReleaseBoxes() {
    if (savedWhenHeld.empty() || heldMs >= 0)
        return;
    PollSaves();
    savedWhenReleased.clear();
    for (const auto& camera : cameras)
        savedWhenReleased.push_back(camera->saved);
    heldMs = QDateTime::currentMSecsSinceEpoch() - stopWallMs;
    // Queued: the loops held return only after this handler has.
    QTimer::singleShot(0, this, [this] { prompter.ReleaseHeldBoxes(); });
    pendingNote += QStringLiteral("upload boxes answered after %1 s; ").arg(heldMs / 1000);
}

void SoakRun::Finish() {
    if (finished)
        return;
    finished = true;
    ReleaseBoxes();
    prompter.ReleaseHeldBoxes();
    pollTimer.stop();
    sampleTimer.stop();
    for (auto& camera : cameras) {
        if (setupError.isEmpty() && (!camera->panel || !camera->view))
            failures << QStringLiteral("%1's windows closed by themselves").arg(camera->label);
        if (camera->panel)
            camera->panel->Command(dialogs::IDCANCEL); // stores its settings, closes both
    }
    mainWindow->Command(dialogs::IDOK); // Exit: writes the history, ends the modal run
}

void SoakRun::Interrupt() {
    if (finished)
        return;
    Say(QStringLiteral("soak: interrupted"));
    Abort(QStringLiteral("interrupted"));
}

void SoakRun::Abort(const QString& why) {
    setupError = why;
    Finish();
}

void SoakRun::JudgeSavesWhileBoxesOpen() {
    if (heldMs < 0 || savedWhenReleased.size() != cameras.size())
        return;
    // Due: what the camera saved in the same time over the whole run (one save
    // every (interval + 1) s when the machine keeps up), less one for the edges.
    const double runMs = std::max<qint64>(1, sinceOpened.elapsed());
    double expected = 0;
    int missed = 0;
    QStringList perCamera;
    for (std::size_t c = 0; c < cameras.size(); ++c) {
        const int saved = savedWhenReleased[c] - savedWhenHeld[c];
        const double due = cameras[c]->saved * double(heldMs) / runMs;
        expected = std::max(expected, due);
        missed += std::max(0, int(due) - 1 - saved);
        perCamera << QStringLiteral("%1 %2").arg(cameras[c]->label).arg(saved);
    }
    Say(QStringLiteral("while the upload boxes stayed open for %1 s: saves missed %2 (about %3 "
                       "due per camera; saved: %4); most boxes open over one window: %5")
            .arg(heldMs / 1000)
            .arg(missed)
            .arg(expected, 0, 'f', 1)
            .arg(perCamera.join(QStringLiteral(", ")))
            .arg(prompter.mostOpenOverOneWindow()));
    if (missed > 0)
        failures << QStringLiteral("%1 saves missed while the upload boxes were open").arg(missed);
    if (prompter.mostOpenOverOneWindow() > 1)
        failures << QStringLiteral("%1 upload boxes open at once over one window")
                        .arg(prompter.mostOpenOverOneWindow());
}

std::vector<qint64> SoakRun::UploadTimes() const {
    std::vector<qint64> times;
    if (!ftpUsed)
        return times;
    // "2026-01-31 12:00:00,123 127.0.0.1:4000-[user] STOR /path completed=1 bytes=..."
    for (const QString& line : ftp.log().split(u'\n')) {
        if (!line.contains(QLatin1String(" STOR ")) || !line.contains(QLatin1String("completed=1")))
            continue;
        const QDateTime at =
            QDateTime::fromString(line.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz"));
        if (at.isValid())
            times.push_back(at.toMSecsSinceEpoch());
    }
    std::sort(times.begin(), times.end());
    return times;
}

int SoakRun::UploadsUntil(const std::vector<qint64>& times, qint64 wallMs) {
    return int(std::upper_bound(times.begin(), times.end(), wallMs) - times.begin());
}

double SoakRun::Minutes() const {
    return sinceOpened.isValid() ? double(sinceOpened.elapsed()) / 60000.0 : 0.0;
}

void SoakRun::PrintTable() const {
    Say(QString());
    Say(QStringLiteral("| minute | RSS MiB | fds | threads | files saved | uploads done | boxes "
                       "shown | note |"));
    Say(QStringLiteral("|---|---|---|---|---|---|---|---|"));
    for (const Row& row : rows) {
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

int SoakRun::Judge() {
    const std::vector<qint64>& uploads = uploadTimes;
    PrintTable();
    std::vector<ResourceSample> samples;
    for (const Row& row : rows)
        samples.push_back(row.resources);
    const GrowthVerdict growth = JudgeGrowth(samples);
    if (!growth.judged)
        Say(QStringLiteral("growth: not judged, too few readings after the warm-up"));
    for (const QString& line : growth.details)
        Say(QStringLiteral("growth: ") + line);
    for (const QString& line : growth.exceeded)
        failures << QStringLiteral("grew: ") + line;

    if (rows.size() < 2)
        failures << QStringLiteral("the run ended before its second reading");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        for (std::size_t c = 0; c < cameras.size(); ++c) {
            if (rows[i].savedPerCamera[c] <= rows[i - 1].savedPerCamera[c])
                failures << QStringLiteral("%1 saved nothing between minute %2 and %3")
                                .arg(cameras[c]->label, MinuteText(rows[i - 1].minute),
                                     MinuteText(rows[i].minute));
        }
    }
    QStringList perCamera;
    for (const auto& camera : cameras)
        perCamera << QStringLiteral("%1 %2").arg(camera->label).arg(camera->saved);
    Say(QStringLiteral("saves per camera: ") + perCamera.join(QStringLiteral(", ")));

    QStringList boxes;
    for (auto it = prompter.byCaption().begin(); it != prompter.byCaption().end(); ++it)
        boxes << QStringLiteral("\"%1\" %2 (last: %3)")
                     .arg(it.key())
                     .arg(it.value())
                     .arg(prompter.lastText(it.key()));
    Say(QStringLiteral("boxes by caption: ") +
        (boxes.isEmpty() ? QStringLiteral("none") : boxes.join(QStringLiteral(", "))));

    if (!ftpUsed) {
        Say(QStringLiteral("uploads: not tried (%1)").arg(ftpNote));
        if (prompter.total() > 0)
            failures << QStringLiteral("boxes were shown in a run without uploads");
    } else if (!ftpBackOnPort || restartedWallMs < 0) {
        Say(QStringLiteral("uploads: the server did not come back, resumption not judged"));
    } else {
        const int outageBoxes = boxesAfterRestart - boxesAtStop;
        const int otherBoxes = prompter.total() - outageBoxes;
        Say(QStringLiteral("uploads: %1 boxes while the server was away, %2 at other times")
                .arg(outageBoxes)
                .arg(otherBoxes));
        if (outageBoxes == 0)
            failures << QStringLiteral("no upload failed while the server was away");
        if (otherBoxes > 0)
            failures << QStringLiteral("%1 boxes while the server was up").arg(otherBoxes);
        JudgeSavesWhileBoxesOpen();
        if (UploadsUntil(uploads, stopWallMs) == 0)
            failures << QStringLiteral("no upload arrived before the server went away");
        if (UploadsUntil(uploads, QDateTime::currentMSecsSinceEpoch()) <=
            UploadsUntil(uploads, restartedWallMs))
            failures << QStringLiteral("uploads did not resume after the server came back");
    }

    if (failures.isEmpty()) {
        Say(QStringLiteral("soak: PASSED"));
        return 0;
    }
    for (const QString& failure : failures)
        Say(QStringLiteral("soak: FAILED: ") + failure);
    return 1;
}

} // namespace qb::soak
