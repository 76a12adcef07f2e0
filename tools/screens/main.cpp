// Renders the program's windows in realistic states to PNG files, offscreen.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/aboutdialog.h"
#include "app/donate.h"
#include "app/urldialog.h"
#include "overlay/imageadditions.h"
#include "platform/dialogs/font_chooser.h"
#include "platform/dialogs/prompter.h"

namespace {

void Save(QWidget& window, const QString& folder, const QString& name) {
    window.show();
    QApplication::processEvents();
    window.grab().save(QDir(folder).filePath(name + ".png"));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString out =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build/screens");
    QDir().mkpath(out);
    qb::dialogs::ScriptedPrompter prompter;

    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QFile history(work.filePath("urls_used.cam"));
    if (history.open(QIODevice::WriteOnly))
        history.write("localhost:8080\ncam-garage.local\n192.0.2.10:8081\nCam-Door\n");
    history.close();

    qb::app::urldialog main(prompter, nullptr);
    main.Create();
    Save(main, out, "main-window");

    qb::app::aboutdialog about(prompter, &main);
    about.Create();
    Save(about, out, "about");

    qb::app::donate donation(prompter, &about);
    donation.Create();
    Save(donation, out, "donation");

    qb::overlay::imageadditions additions(prompter, &main);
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
    qb::dialogs::SetFaceName(additions.captionFont, QStringLiteral("DejaVu Serif"));
    additions.captionColor = qb::dialogs::RGB(0, 0, 160);
    additions.textX = 5;
    additions.textY = -20;
    additions.boxWidth = 300;
    additions.boxHeight = 40;
    additions.Create();
    Save(additions, out, "image-additions");

    qb::dialogs::FontChooser fonts(&additions);
    fonts.selectFamily(QStringLiteral("DejaVu Serif"));
    fonts.selectStyle(QStringLiteral("Bold"));
    fonts.sizeEdit()->setText(QStringLiteral("14"));
    fonts.colorBox()->setCurrentIndex(12);
    Save(fonts, out, "font-chooser");
    return 0;
}
