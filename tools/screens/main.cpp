// Renders the program's windows in realistic states to PNG files, offscreen.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>

#include "app/aboutdialog.h"
#include "app/donate.h"
#include "app/urldialog.h"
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
    return 0;
}
