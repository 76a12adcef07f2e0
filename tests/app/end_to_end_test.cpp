// The program saves and uploads on its own: the main window opens a simulated
// camera, the panel is filled in, and the real clock runs.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/camera_windows.h"
#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "capture/stream_url.h"
#include "platform/core/clock.h"
#include "platform/dialogs/prompter.h"
#include "platform/media/login_cache.h"
#include "platform/registry/store.h"
#include "settings/settings_store.h"
#include "tests/support/camera_pair_fixture.h"
#include "tests/support/ftp_server_process.h"
#include "tests/support/testcam_process.h"

using namespace qb;
using namespace qb::settings;
using namespace qb::windows;

namespace {

template <class T> T* OpenWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(w); found && !found->IsWindowDestroyed())
            return found;
    return nullptr;
}

// The program as main() builds it, in a folder of its own with its own store:
// real clock, real windows, scripted boxes.
struct Program {
    Program() : previous(QDir::currentPath()) {
        QDir::setCurrent(work.path());
        main.Create();
        main.show();
    }
    ~Program() { QDir::setCurrent(previous); }

    QTemporaryDir work, storeFolder;
    QString previous;
    dialogs::ScriptedPrompter prompter;
    core::SystemClock clock;
    media::LoginCache logins;
    registry::Store store{storeFolder.filePath("registry.sqlite")};
    app::CameraWindows cameras{capture::CameraServices{clock, store, nullptr, &logins},
                               windows::WindowServices{prompter}};
    app::MainWindow main{prompter, &cameras};
};

} // namespace

TEST(EndToEnd, SavesAndUploadsOnItsOwnThenKeepsTheSettings) {
    QTemporaryDir saves, serverHome;
    ASSERT_TRUE(QDir(serverHome.path()).mkdir("up"));
    test::FtpServerProcess server;
    test::FtpServerProcess::Options options;
    options.user = "camuser";
    options.password = "pa55word";
    options.home = serverHome.path();
    options.port = 21;
    options.waitForPort = std::chrono::seconds(10);
    auto started = server.Start(options);
    if (started == test::FtpServerProcess::StartResult::PortUnavailable)
        GTEST_SKIP() << "port 21 cannot be bound here: " << server.ErrorText().toStdString();
    ASSERT_EQ(started, test::FtpServerProcess::StartResult::Ready)
        << server.ErrorText().toStdString();
    test::TestcamProcess camera;
    ASSERT_TRUE(camera.Start({"--size", "640x480", "--fps", "10"}));

    Program program;
    auto& main = program.main;
    auto& prompter = program.prompter;

    main.SetDlgItemText(app::IDC_CAMURL, camera.Address());
    main.ClickButton(app::IDC_OPENCAMURL);
    CameraPanel* panel = OpenWindow<CameraPanel>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    panel->SetDlgItemText(IDC_SAVEFOLDER, saves.path());
    panel->SetDlgItemText(IDC_SAVESECONDS, "1");
    panel->ClickButton(IDC_APPENDTIME);
    panel->SetDlgItemText(IDC_FTPSERVER, "127.0.0.1");
    panel->SetDlgItemText(IDC_FTPFOLDER, "up");
    panel->SetDlgItemText(IDC_FTPUSER, "camuser");
    panel->SetDlgItemText(IDC_FTPPASSWORD, "pa55word");
    panel->SetDlgItemText(IDC_FTPSECONDS, "2");
    panel->ClickButton(IDC_SAVEAUTO);
    panel->ClickButton(IDC_FTPAUTO);

    auto savedFiles = [&] {
        return QDir(saves.path()).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    };
    ASSERT_TRUE(test::WaitUntil([&] { return savedFiles().size() >= 3; }, 20000));
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();

    // Saves come at least interval + 1 clock seconds apart; uploads at least FTP interval + 1.
    QList<qint64> times;
    for (const QString& name : savedFiles())
        times << name.mid(5, name.size() - 9).toLongLong();
    for (int i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 2) << "saves " << times[i - 1] << " and " << times[i];
    for (const QString& name : savedFiles()) {
        QImage image(QDir(saves.path()).filePath(name));
        EXPECT_EQ(image.size(), QSize(640, 480)) << name.toStdString() << " is a whole frame";
    }
    const auto uploaded = test::FilesUnder(QDir(serverHome.path()).filePath("up"));
    ASSERT_GE(uploaded.size(), 1);
    QList<qint64> uploadTimes;
    for (auto it = uploaded.begin(); it != uploaded.end(); ++it) {
        QFile local(QDir(saves.path()).filePath(it.key()));
        ASSERT_TRUE(local.open(QIODevice::ReadOnly)) << it.key().toStdString();
        EXPECT_EQ(local.readAll(), it.value())
            << it.key().toStdString() << " arrives byte-identical";
        uploadTimes << it.key().mid(5, it.key().size() - 9).toLongLong();
    }
    for (int i = 1; i < uploadTimes.size(); ++i)
        EXPECT_GE(uploadTimes[i] - uploadTimes[i - 1], 3);

    // Closing the panel stores the settings; reopening the camera shows them.
    panel->Command(dialogs::IDCANCEL);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenWindow<CameraPanel>(), nullptr);
    EXPECT_EQ(OpenWindow<windows::LiveViewWindow>(), nullptr) << "the live view closed with it";
    main.ClickButton(app::IDC_OPENCAMURL);
    CameraPanel* again = OpenWindow<CameraPanel>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetDlgItemText(IDC_SAVEFOLDER), saves.path());
    EXPECT_EQ(again->GetDlgItemText(IDC_FTPSERVER), "127.0.0.1");
    EXPECT_EQ(again->GetDlgItemText(IDC_FTPSECONDS), "2");
    EXPECT_EQ(again->GetDlgItemText(IDC_FTPPASSWORD), "") << "the password is never stored";
    again->Command(dialogs::IDCANCEL);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Enter in the main window ends the program; what the open panels show is
// stored first, as closing each of them would.
TEST(EndToEnd, EnterStoresWhatEveryOpenPanelShows) {
    test::TestcamProcess camera;
    ASSERT_TRUE(camera.Start({"--size", "160x120", "--fps", "10"}));
    Program program;
    auto& main = program.main;
    auto& store = program.store;

    const QStringList addresses{camera.Address(), "127.0.0.1:1"};
    QList<QPointer<CameraPanel>> panels;
    for (const QString& address : addresses) {
        main.SetDlgItemText(app::IDC_CAMURL, address);
        main.ClickButton(app::IDC_OPENCAMURL);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<CameraPanel*>(w); panel && !panels.contains(panel))
                panels << panel;
    }
    ASSERT_EQ(panels.size(), 2);
    // Typed only: no click, no read of the controls yet.
    panels[0]->SetDlgItemText(IDC_SAVESECONDS, "5");
    panels[1]->SetDlgItemText(IDC_FTPSERVER, "ftp.example.org");

    main.Command(dialogs::IDOK);
    for (int i = 0; i < 2; ++i) {
        CameraSettings stored;
        stored.cameraUrl = capture::StreamUrlFor(addresses[i]);
        LoadSettings(store, stored, {});
        EXPECT_EQ(stored.saveSeconds, i == 0 ? "5" : "") << addresses[i].toStdString();
        EXPECT_EQ(stored.ftp.server, i == 1 ? "ftp.example.org" : "") << addresses[i].toStdString();
    }
    for (const auto& panel : panels)
        if (panel)
            panel->Command(dialogs::IDCANCEL);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
