// Renders the program's windows in realistic states to PNG files, offscreen.
// Usage: quillbeam-screens [FOLDER]   (default build/screens)
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/about_dialog.h"
#include "app/camera_windows.h"
#include "app/donation_dialog.h"
#include "app/main_window.h"
#include "platform/core/clock.h"
#include "platform/dialogs/font_chooser.h"
#include "platform/dialogs/prompter.h"
#include "platform/media/login_cache.h"
#include "platform/registry/store.h"
#include "tools/screens/camera_scenes.h"
#include "tools/screens/snapshot.h"
#include "windows/camera_options_dialog.h"
#include "windows/overlay_dialog.h"

namespace {

// Takes two pictures: the overlay dialog filled from a settings struct, and a font chooser opened
// as its child. Both are locals, so they are gone before main() goes on to the next dialog.
void TakeOverlayPictures(QWidget& owner, qb::dialogs::Prompter& prompter,
                         qb::screens::Snapshots& shots) {
    qb::windows::OverlayDialog additions(prompter, &owner);
    qb::settings::OverlaySettings values;
    values.useWatermark = 1;
    values.watermarkPath = QStringLiteral("/home/user/Pictures/logo.jpg");
    values.watermarkX = 10;
    values.watermarkY = 12;
    values.watermarkWidth = 120;
    values.watermarkHeight = 80;
    values.useTransparent = 1;
    values.highRed = values.highGreen = values.highBlue = 255;
    values.lowRed = values.lowGreen = values.lowBlue = 240;
    values.captionText = QStringLiteral("Garage door\r\nNorth side");
    // A negative lfHeight gives the height of the characters themselves, not of the whole cell: 16
    // pixels are 12 points at 96 dpi. Weight 700 is bold.
    values.captionFont.lfHeight = -16;
    values.captionFont.lfWeight = 700;
    qb::text::SetFaceName(values.captionFont, QStringLiteral("DejaVu Serif"));
    values.captionColor = qb::text::RGB(0, 0, 160);
    values.textX = 5;
    values.textY = -20;
    values.boxWidth = 300;
    values.boxHeight = 40;
    additions.SetOverlay(values);
    additions.Create();
    shots.Take(additions, QStringLiteral("image-additions"));

    qb::dialogs::FontChooser fonts(&additions);
    fonts.SelectFamily(QStringLiteral("DejaVu Serif"));
    fonts.SelectStyle(QStringLiteral("Bold"));
    fonts.SizeEdit()->setText(QStringLiteral("14"));
    fonts.ColorBox()->setCurrentIndex(12);
    shots.Take(fonts, QStringLiteral("font-chooser"));
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, whose constructor loads the platform plugin. It replaces a
    // value already set, so a desktop session does not change the platform used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Made absolute before the current folder changes below.
    qb::screens::Snapshots shots(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                          : QStringLiteral("build/screens"));

    // The history file is read from the current folder; settings go to a store of our own.
    QTemporaryDir work;
    // The temporary folder is declared before the store and the windows, so it is destroyed, files
    // included, after them.
    QDir::setCurrent(work.path());
    // Written and closed before the main window is created, so the four entries are there for it.
    QFile history(work.filePath("urls_used.cam"));
    if (history.open(QIODevice::WriteOnly))
        history.write("localhost:8080\ncam-garage.local\n192.0.2.10:8081\nCam-Door\n");
    history.close();
    const QString saveFolder = work.filePath("Pictures/Garage");
    QDir().mkpath(saveFolder);

    // Locals are destroyed in reverse order, so the prompter, clock, logins and store outlive the
    // cameras object that is given them, and that outlives the main window.
    qb::dialogs::ScriptedPrompter prompter;
    qb::core::SystemClock clock;
    qb::media::LoginCache logins;
    qb::registry::Store store(work.filePath("registry.sqlite"));
    qb::app::CameraWindows cameras(qb::capture::CameraServices{clock, store, nullptr, &logins},
                                   qb::windows::WindowServices{prompter});

    qb::app::MainWindow mainWindow(prompter, &cameras);
    mainWindow.Create();
    shots.Take(mainWindow, QStringLiteral("main-window"));
    mainWindow.historyList->showPopup();
    // Marks the second entry, as a mouse over the list would. An open list is a top-level window
    // of its own, so it is passed separately to the picture.
    mainWindow.historyList->view()->setCurrentIndex(mainWindow.historyList->model()->index(1, 0));
    shots.TakeWithPopup(mainWindow, *mainWindow.historyList->view()->window(),
                        QStringLiteral("main-window-history"));
    mainWindow.historyList->hidePopup();

    qb::app::AboutDialog about(prompter, &mainWindow);
    about.Create();
    shots.Take(about, QStringLiteral("about"));
    // The donation dialog is a child of the about box, so the about box stays up until this
    // picture is taken; then both are hidden, child first.
    qb::app::DonationDialog donation(prompter, &about);
    donation.Create();
    shots.Take(donation, QStringLiteral("donation"));
    donation.hide();
    about.hide();

    TakeOverlayPictures(mainWindow, prompter, shots);
    qb::windows::CameraOptionsDialog options(
        prompter, {.keepDays = 14, .keepMegabytes = 20000, .keepRemoteDays = 30, .timeLapse = 1},
        &mainWindow);
    options.Create();
    shots.Take(options, QStringLiteral("camera-options"));
    options.hide();
    qb::screens::TakeCameraPictures(mainWindow, prompter, saveFolder, shots);
    // A failed picture does not stop the ones after it; it shows in the exit code at the end.
    return shots.AllWritten() ? 0 : 1;
}
