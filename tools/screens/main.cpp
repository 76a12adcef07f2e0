// Renders the program's windows in realistic states to PNG files, offscreen.
// Usage: quillbeam-screens [FOLDER]   (default build/screens)
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/aboutdialog.h"
#include "app/camera_windows.h"
#include "app/donate.h"
#include "app/urldialog.h"
#include "overlay/imageadditions.h"
#include "platform/core/clock.h"
#include "platform/dialogs/font_chooser.h"
#include "platform/dialogs/prompter.h"
#include "platform/media/login_cache.h"
#include "platform/registry/store.h"
#include "tools/screens/camera_scenes.h"
#include "tools/screens/snapshot.h"

namespace {

void TakeOverlayPictures(QWidget& owner, qb::dialogs::Prompter& prompter,
                         qb::screens::Snapshots& shots) {
    qb::overlay::imageadditions additions(prompter, &owner);
    additions.useWatermark = 1;
    additions.watermarkPath = QStringLiteral("/home/user/Pictures/logo.jpg");
    additions.watermarkX = 10;
    additions.watermarkY = 12;
    additions.watermarkWidth = 120;
    additions.watermarkHeight = 80;
    additions.useTransparent = 1;
    additions.highRed = additions.highGreen = additions.highBlue = 255;
    additions.lowRed = additions.lowGreen = additions.lowBlue = 240;
    additions.captionText = QStringLiteral("Garage door\r\nNorth side");
    additions.captionFont.lfHeight = -16;
    additions.captionFont.lfWeight = 700;
    qb::text::SetFaceName(additions.captionFont, QStringLiteral("DejaVu Serif"));
    additions.captionColor = qb::text::RGB(0, 0, 160);
    additions.textX = 5;
    additions.textY = -20;
    additions.boxWidth = 300;
    additions.boxHeight = 40;
    additions.Create();
    shots.Take(additions, QStringLiteral("image-additions"));

    qb::dialogs::FontChooser fonts(&additions);
    fonts.selectFamily(QStringLiteral("DejaVu Serif"));
    fonts.selectStyle(QStringLiteral("Bold"));
    fonts.sizeEdit()->setText(QStringLiteral("14"));
    fonts.colorBox()->setCurrentIndex(12);
    shots.Take(fonts, QStringLiteral("font-chooser"));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Made absolute before the current folder changes below.
    qb::screens::Snapshots shots(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                          : QStringLiteral("build/screens"));

    // The history file is read from the current folder; settings go to a store of our own.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QFile history(work.filePath("urls_used.cam"));
    if (history.open(QIODevice::WriteOnly))
        history.write("localhost:8080\ncam-garage.local\n192.0.2.10:8081\nCam-Door\n");
    history.close();
    const QString saveFolder = work.filePath("Pictures/Garage");
    QDir().mkpath(saveFolder);

    qb::dialogs::ScriptedPrompter prompter;
    qb::core::SystemClock clock;
    qb::media::LoginCache logins;
    qb::registry::Store store(work.filePath("registry.sqlite"));
    qb::app::CameraWindows cameras(qb::capture::CameraServices{prompter, clock, &logins},
                                   qb::settings::PanelServices{prompter, clock, store});

    qb::app::urldialog mainWindow(prompter, &cameras);
    mainWindow.Create();
    shots.Take(mainWindow, QStringLiteral("main-window"));
    mainWindow.historyList->showPopup();
    mainWindow.historyList->view()->setCurrentIndex(mainWindow.historyList->model()->index(1, 0));
    shots.TakeWithPopup(mainWindow, *mainWindow.historyList->view()->window(),
                        QStringLiteral("main-window-history"));
    mainWindow.historyList->hidePopup();

    qb::app::aboutdialog about(prompter, &mainWindow);
    about.Create();
    shots.Take(about, QStringLiteral("about"));
    qb::app::donate donation(prompter, &about);
    donation.Create();
    shots.Take(donation, QStringLiteral("donation"));
    donation.hide();
    about.hide();

    TakeOverlayPictures(mainWindow, prompter, shots);
    qb::screens::TakeCameraPictures(mainWindow, prompter, saveFolder, shots);
    return shots.allWritten() ? 0 : 1;
}
