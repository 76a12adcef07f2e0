// The action panel through its controls, linked to a real live view.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "capture/stream_url.h"
#include "platform/text/logfont.h"
#include "settings/settings_store.h"
#include "tests/support/camera_pair_fixture.h"
#include "tests/support/ftp_server_process.h"
#include "tests/support/still_frames.h"
#include "tests/support/testcam_process.h"
#include "tests/support/wait_until.h"
#include "windows/image_viewer_window.h"

using namespace qb;
using namespace qb::settings;
using namespace qb::windows;
using qb::dialogs::IDCANCEL;
using qb::dialogs::IDOK;

// Reopened with a stored "FTP Auto": the tick shown is what happens, with no click.
TEST(ActionPanel, RestoredFtpAutoUploadsTheFirstAutomaticSave) {
    QTemporaryDir serverHome;
    test::FtpServerProcess server;
    test::FtpServerProcess::Options options;
    options.user = "camuser";
    options.password = "unused";
    options.home = serverHome.path();
    options.anonymousHome = serverHome.path();
    options.port = 21; // a bare host is reached on the standard port
    options.waitForPort = std::chrono::seconds(10);
    const auto started = server.Start(options);
    if (started == test::FtpServerProcess::StartResult::PortUnavailable)
        GTEST_SKIP() << "port 21 cannot be bound here: " << server.ErrorText().toStdString();
    ASSERT_EQ(started, test::FtpServerProcess::StartResult::Ready)
        << server.ErrorText().toStdString();

    test::TestcamProcess testcam;
    ASSERT_TRUE(testcam.Start({"--fps", "30", "--size", "160x120"}))
        << testcam.ErrorText().toStdString();
    test::CameraPairFixture pair;
    {
        CameraSettings stored;
        stored.cameraUrl = capture::StreamUrlFor(testcam.Address());
        stored.autoSave = 1;
        stored.autoFtp = 1;
        stored.ftpSeconds = "1";
        stored.saveSeconds = "1";
        stored.saveFolder = pair.SaveFolder();
        stored.fileName = "shot";
        stored.ftp.server = "127.0.0.1";
        stored.ftp.user = "anonymous";
        SaveSettings(*pair.store, stored);
    }
    pair.Open(testcam.Address());
    EXPECT_TRUE(pair.panel->Item<QCheckBox>(IDC_FTPAUTO)->isChecked());
    EXPECT_TRUE(pair.camera->AutoFtp());
    ASSERT_TRUE(pair.WaitForFrames());
    ASSERT_TRUE(
        test::WaitUntil([&] { return QFile::exists(serverHome.filePath("shot.jpg")); }, 20000))
        << "nothing uploaded; server log:\n"
        << server.Log().toStdString();
    EXPECT_EQ(pair.camera->Schedule().lastFtpTime, 1000);
}

TEST(ActionPanel, IntervalTextsFollowAtol) {
    test::CameraPairFixture pair;
    pair.Open("127.0.0.1:1");
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {{"15", 15}, {" 15", 15}, {"15s", 15}, {"abc", 0},
                 {"", 0},    {"-5", -5},  {"0", 0},    {"10 x", 10}};
    std::int32_t previous = 0;
    for (const Case& c : cases) {
        pair.panel->SetDlgItemText(IDC_SAVESECONDS, c.text);
        pair.panel->SetDlgItemText(IDC_FTPSECONDS, c.text);
        EXPECT_EQ(pair.camera->SaveInterval(), previous) << "the getter does not read the controls";
        pair.panel->ClickButton(IDC_APPENDTIME); // any click reads the controls
        EXPECT_EQ(pair.camera->SaveInterval(), c.value) << c.text;
        EXPECT_EQ(pair.camera->FtpInterval(), c.value) << c.text;
        previous = c.value;
    }
}

TEST(ActionPanel, OutputFileNamesAsTable) {
    test::CameraPairFixture pair;
    pair.Open("127.0.0.1:1");
    auto& p = *pair.panel;
    auto& camera = *pair.camera;
    struct Case {
        const char* folder;
        const char* stem;
        bool appendTime;
        const char* path;
        const char* bare;
    } cases[] = {
        {"/pics", "", false, "/pics/image.jpg", "image.jpg"},
        {"/pics/", "", false, "/pics//image.jpg", "image.jpg"},
        {"/pics", "cam", true, "/pics/cam1000.jpg", "cam1000.jpg"},
        {"/pics", "shot.jpg", false, "/pics/shot.jpg.jpg", "shot.jpg.jpg"},
    };
    for (const Case& c : cases) {
        p.SetDlgItemText(IDC_SAVEFOLDER, c.folder);
        p.SetDlgItemText(IDC_FILENAME, c.stem);
        if ((camera.Settings().appendTime != 0) != c.appendTime)
            p.ClickButton(IDC_APPENDTIME);
        const capture::OutputName name = camera.MakeOutputFileName();
        EXPECT_EQ(name.path, c.path);
        EXPECT_EQ(name.bareName, c.bare);
    }
    // An emptied folder makes no new name: the last path again, no bare name.
    p.SetDlgItemText(IDC_SAVEFOLDER, "");
    const capture::OutputName again = camera.MakeOutputFileName();
    EXPECT_EQ(again.path, "/pics/shot.jpg.jpg");
    EXPECT_EQ(again.bareName, "");
    EXPECT_EQ(camera.LastSavedName(), "shot.jpg.jpg");
}

TEST(ActionPanel, NoNameBeforeAFolderIsGiven) {
    test::CameraPairFixture pair;
    pair.Open("127.0.0.1:1");
    const capture::OutputName name = pair.camera->MakeOutputFileName();
    EXPECT_EQ(name.path, "");
    EXPECT_EQ(name.bareName, "");
}

TEST(ActionPanel, BrowseTakesTheFolderOfTheChosenFile) {
    test::CameraPairFixture pair;
    pair.Open("127.0.0.1:1");
    auto& p = *pair.panel;
    pair.prompter.fileAnswers = {QString("/data/pics/shot.jpg"), QString("/root.jpg"), std::nullopt,
                                 QString("plain.jpg")};
    p.ClickButton(IDC_BROWSE);
    EXPECT_EQ(p.GetDlgItemText(IDC_SAVEFOLDER), "/data/pics");
    ASSERT_EQ(pair.prompter.fileChooserCalls.size(), 1);
    const auto& options = pair.prompter.fileChooserCalls[0];
    EXPECT_EQ(options.title, "Image Save Location");
    ASSERT_EQ(options.filters.size(), 2);
    EXPECT_EQ(options.filters[0].label, "JPEG File (*.jpg;*.jpeg)");
    EXPECT_EQ(options.filters[0].patterns, "*.jpg;*.jpeg");
    EXPECT_EQ(options.filters[1].label, " All Files (*.*)");
    p.ClickButton(IDC_BROWSE);
    EXPECT_EQ(pair.camera->Settings().saveFolder, "/data/pics")
        << "a slash in first place changes nothing";
    p.ClickButton(IDC_BROWSE);
    EXPECT_EQ(pair.camera->Settings().saveFolder, "/data/pics") << "cancel changes nothing";
    p.SetDlgItemText(IDC_FILENAME, "typed-but-unread");
    p.ClickButton(IDC_BROWSE);
    EXPECT_EQ(pair.camera->Settings().saveFolder, "plain.jpg");
    EXPECT_EQ(p.GetDlgItemText(IDC_FILENAME), "") << "Browse refreshes without reading first";
}

TEST(ActionPanel, LongAddressFailsTheLimitAndLeavesLaterFields) {
    test::CameraPairFixture pair;
    const QString address(260, 'h');
    pair.Open(address);
    auto& p = *pair.panel;
    EXPECT_EQ(p.GetDlgItemText(IDC_CAMERAURL), capture::StreamUrlFor(address));
    p.SetDlgItemText(IDC_SAVESECONDS, "7");
    p.ClickButton(IDC_APPENDTIME);
    ASSERT_EQ(pair.prompter.messages.size(), 1);
    EXPECT_EQ(pair.prompter.messages[0].text, "Please enter no more than 256 characters.");
    EXPECT_EQ(p.focusWidget(), p.GetDlgItem(IDC_CAMERAURL));
    EXPECT_EQ(pair.camera->Settings().saveSeconds, "")
        << "fields after the failing one keep their values";
}

TEST(ActionPanel, OpenCameraGivesThePanelFontWhenNoneIsStored) {
    test::CameraPairFixture pair;
    pair.Open("cam:80");
    EXPECT_EQ(pair.camera->Settings().cameraUrl, "http://cam:80/axis-cgi/mjpg/video.cgi");
    EXPECT_EQ(text::FaceName(pair.camera->Settings().overlay.captionFont), "DejaVu Sans");
    EXPECT_LT(pair.camera->Settings().overlay.captionFont.lfHeight, 0);
}

TEST(ActionPanel, ClosingEitherWindowClosesBothAndStoresTheSettings) {
    for (bool closePanel : {true, false}) {
        test::CameraPairFixture pair;
        pair.Open("closing:" + QString::number(closePanel));
        pair.panel->SetDlgItemText(IDC_FILENAME, "stem");
        pair.panel->SetDlgItemText(IDC_FTPPASSWORD, "secret");
        if (closePanel)
            pair.panel->Command(IDCANCEL);
        else
            pair.view->Command(IDCANCEL);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(pair.panel.isNull());
        EXPECT_TRUE(pair.view.isNull());
        CameraSettings loaded;
        loaded.cameraUrl = capture::StreamUrlFor("closing:" + QString::number(closePanel));
        LoadSettings(*pair.store, loaded, {});
        EXPECT_EQ(loaded.fileName, "stem");
        EXPECT_EQ(loaded.ftp.password, "");
    }
}

TEST(ActionPanel, EnterClosesThePanelAndTheLiveView) {
    test::CameraPairFixture pair;
    pair.Open("enter");
    auto* edit = pair.panel->Item<QLineEdit>(IDC_FILENAME);
    edit->setFocus();
    pair.panel->Command(IDOK);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pair.panel.isNull());
    EXPECT_TRUE(pair.view.isNull());
}

TEST(LiveView, EnterHidesEscapeCloses) {
    test::CameraPairFixture pair;
    pair.Open("hide");
    pair.view->Command(IDOK);
    EXPECT_FALSE(pair.view->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(pair.view.isNull()) << "OK only hides";
    EXPECT_FALSE(pair.panel.isNull());
    pair.panel->Command(IDCANCEL);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pair.view.isNull()) << "closing the panel removes the hidden live view";
}

TEST(LiveView, StreamUrlsAreBuiltFromTheAddressAndATypedSchemeIsNotAddedAgain) {
    struct Case {
        const char* address;
        const char* url;
    } cases[] = {
        {"", "http:///axis-cgi/mjpg/video.cgi"},
        {"cam:8080", "http://cam:8080/axis-cgi/mjpg/video.cgi"},
        {"http://cam", "http://cam/axis-cgi/mjpg/video.cgi"},
        {"https://cam:8443", "https://cam:8443/axis-cgi/mjpg/video.cgi"},
        {"HTTP://Cam", "HTTP://Cam/axis-cgi/mjpg/video.cgi"},
        {"httpcam", "http://httpcam/axis-cgi/mjpg/video.cgi"},
        // A bare address keeps its rule whatever follows the host, and a
        // typed scheme is kept: mistyped ones are refused before they are asked.
        {"http:/cam", "http://http:/cam/axis-cgi/mjpg/video.cgi"},
        {"ftp://cam", "ftp://cam"},
        {" http://cam", "http:// http://cam/axis-cgi/mjpg/video.cgi"},
        {"cam/prefix", "http://cam/prefix/axis-cgi/mjpg/video.cgi"},
        {"http://cam/mjpg/video.mjpg", "http://cam/mjpg/video.mjpg"},
        {"rtsp://cam/live", "rtsp://cam/live"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        test::CameraPairFixture pair;
        pair.Open(c.address);
        EXPECT_EQ(pair.camera->StreamUrl(), c.url);
        EXPECT_EQ(pair.view->GetDlgItemText(windows::IDC_STREAMTEXT), c.url);
        EXPECT_EQ(pair.panel->GetDlgItemText(IDC_CAMERAURL), c.url);
        pair.panel->SetDlgItemText(IDC_FILENAME, "stem");
        pair.panel->Command(IDCANCEL);
        registry::Key product, camera;
        ASSERT_TRUE(OpenProductKey(*pair.store, product));
        EXPECT_EQ(pair.store->OpenKey(product, c.url, camera), registry::Status::ERROR_SUCCESS)
            << "the settings key is the stream URL";
    }
}

TEST(LiveView, SettingsStoredUnderADoubledSchemeAreLeftAlone) {
    test::CameraPairFixture pair;
    const QString doubled = "http://http://cam:81/axis-cgi/mjpg/video.cgi";
    CameraSettings old;
    old.cameraUrl = doubled;
    old.fileName = "from-the-doubled-key";
    SaveSettings(*pair.store, old);

    pair.Open("http://cam:81");
    EXPECT_EQ(pair.panel->GetDlgItemText(IDC_FILENAME), "");
    pair.panel->SetDlgItemText(IDC_FILENAME, "typed");
    pair.panel->Command(IDCANCEL);

    CameraSettings loaded;
    loaded.cameraUrl = doubled;
    LoadSettings(*pair.store, loaded, {});
    EXPECT_EQ(loaded.fileName, "from-the-doubled-key");
    loaded.cameraUrl = "http://cam:81/axis-cgi/mjpg/video.cgi";
    LoadSettings(*pair.store, loaded, {});
    EXPECT_EQ(loaded.fileName, "typed");
}

TEST(LiveView, PasswordInTheAddressIsMaskedOnScreenAndInTheStore) {
    test::CameraPairFixture pair;
    pair.Open("user:secret@cam:81");
    EXPECT_EQ(pair.camera->StreamUrl(), "http://user:secret@cam:81/axis-cgi/mjpg/video.cgi");
    EXPECT_FALSE(pair.view->GetDlgItemText(windows::IDC_STREAMTEXT).contains("secret"));
    EXPECT_EQ(pair.panel->GetDlgItemText(IDC_CAMERAURL),
              "http://user:***@cam:81/axis-cgi/mjpg/video.cgi");
    pair.panel->Command(IDCANCEL);
    pair.store.reset(); // closes the database so every byte is on disk
    QByteArray bytes;
    for (const QString& name : QDir(pair.storeFolder.path()).entryList(QDir::Files)) {
        QFile f(pair.storeFolder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        bytes += f.readAll();
    }
    EXPECT_TRUE(bytes.contains("user:***@cam:81")) << "the key is named after the masked URL";
    EXPECT_FALSE(bytes.contains("secret"));
}

TEST(SaveCurrentImage, SavesTheFrameAndShowsItInTheViewer) {
    test::TestcamProcess camera;
    ASSERT_TRUE(camera.Start({"--size", "320x240"}));
    test::CameraPairFixture pair;
    pair.Open(camera.Address());
    ASSERT_TRUE(pair.WaitForFrames());
    auto& p = *pair.panel;
    p.SetDlgItemText(IDC_SAVEFOLDER, pair.SaveFolder());

    p.ClickButton(IDC_SAVECURRENT);
    const QString path = pair.SaveFolder() + "/image.jpg";
    EXPECT_EQ(QImage(path).size(), QSize(320, 240));
    EXPECT_EQ(pair.view->ImageViewer(), nullptr) << "no viewer while View After Saving is off";
    EXPECT_EQ(pair.camera->Schedule().lastSaveTime, 0) << "a manual save leaves the schedule alone";

    p.ClickButton(IDC_VIEWAFTERSAVING);
    p.ClickButton(IDC_SAVECURRENT);
    windows::ImageViewerWindow* viewer = pair.view->ImageViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), "Image");
    EXPECT_EQ(viewer->ImagePath(), path);
    QImage shown = viewer->grab().toImage();
    EXPECT_NE(shown.pixelColor(20, 20), viewer->palette().window().color())
        << "the picture is painted from the top-left corner";

    p.ClickButton(IDC_APPENDTIME);
    p.ClickButton(IDC_SAVECURRENT);
    EXPECT_EQ(pair.view->ImageViewer(), viewer) << "one viewer per live view";
    EXPECT_EQ(viewer->ImagePath(), pair.SaveFolder() + "/image1000.jpg");

    viewer->Command(IDCANCEL);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(pair.view->ImageViewer(), nullptr) << "closing the viewer clears the link";
    p.ClickButton(IDC_SAVECURRENT);
    ASSERT_NE(pair.view->ImageViewer(), nullptr) << "a new viewer opens";
    QPointer<windows::ImageViewerWindow> second = pair.view->ImageViewer();

    pair.view->Command(IDCANCEL);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull()) << "closing the live view closes its viewer";
}

TEST(SaveCurrentImage, MissingFileShowsABlankViewer) {
    test::CameraPairFixture pair;
    pair.Open("127.0.0.1:1");
    test::EditSettings(*pair.camera,
                       [](settings::CameraSettings& record) { record.viewAfterSave = 1; });
    pair.view->ShowSavedImage(pair.SaveFolder() + "/missing.jpg");
    ASSERT_NE(pair.view->ImageViewer(), nullptr);
    QImage shown = pair.view->ImageViewer()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(20, 20), pair.view->ImageViewer()->palette().window().color());
}

TEST(FtpLastSavedImage, ClosingTheCameraWhileItsErrorBoxIsOpenIsSafe) {
    test::CameraPairFixture pair;
    pair.Open("127.0.0.1:1");
    auto& p = *pair.panel;
    p.SetDlgItemText(IDC_SAVEFOLDER, pair.SaveFolder());
    p.SetDlgItemText(IDC_FTPSERVER, "ftp://not-a-plain-host");
    p.ClickButton(IDC_SAVECURRENT); // makes a name; the grab fails, which is fine here
    p.ClickButton(IDC_APPENDTIME);  // reads the FTP fields
    pair.prompter.whileMessageOpen = [&](const dialogs::ShownMessage& box) {
        EXPECT_EQ(box.caption, "Error");
        pair.view->Command(IDCANCEL); // the user closes the live view meanwhile
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(pair.view.isNull()) << "not deleted under its running upload";
    };
    p.ClickButton(IDC_FTPLASTSAVED);
    // The upload reports from its own thread; its box comes then.
    ASSERT_TRUE(test::WaitUntil([&] { return pair.prompter.messages.size() == 1; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pair.view.isNull());
    EXPECT_TRUE(pair.panel.isNull());
}

TEST(FtpLastSavedImage, UsesTheFieldsOnScreenAndAFailedReadSendsNothing) {
    test::CameraPairFixture pair;
    pair.Open("127.0.0.1:1");
    auto& p = *pair.panel;
    p.SetDlgItemText(IDC_SAVEFOLDER, pair.SaveFolder());
    p.SetDlgItemText(IDC_FTPSERVER, "read/before");
    p.ClickButton(IDC_SAVECURRENT); // reads the controls and makes a name
    p.SetDlgItemText(IDC_FTPSERVER, "typed/since");
    p.ClickButton(IDC_FTPLASTSAVED);
    // The upload reports from its own thread; its box comes then.
    ASSERT_TRUE(test::WaitUntil([&] { return pair.prompter.messages.size() == 1; }));
    EXPECT_EQ(pair.prompter.messages[0].caption, "Error");
    EXPECT_TRUE(pair.prompter.messages[0].text.contains("typed/since"))
        << pair.prompter.messages[0].text.toStdString();
    EXPECT_EQ(pair.camera->Settings().ftp.server, "typed/since");

    // The URL field over its limit fails the read: its message, and no upload.
    p.SetDlgItemText(IDC_CAMERAURL, QString(257, 'u'));
    p.SetDlgItemText(IDC_FTPSERVER, "never/used");
    p.ClickButton(IDC_FTPLASTSAVED);
    ASSERT_EQ(pair.prompter.messages.size(), 2);
    EXPECT_EQ(pair.prompter.messages[1].text, "Please enter no more than 256 characters.");
    EXPECT_EQ(pair.camera->Settings().ftp.server, "typed/since");

    // The next good read sends; had the failed one sent, its box would come first.
    p.SetDlgItemText(IDC_CAMERAURL, "cam");
    p.SetDlgItemText(IDC_FTPSERVER, "after/fixing");
    p.ClickButton(IDC_FTPLASTSAVED);
    ASSERT_TRUE(test::WaitUntil([&] { return pair.prompter.messages.size() >= 3; }));
    EXPECT_TRUE(pair.prompter.messages[2].text.contains("after/fixing"))
        << pair.prompter.messages[2].text.toStdString();
}

TEST(ActionPanel, LimitsCountCharactersAndNeverSplitOne) {
    test::CameraPairFixture pair;
    pair.Open("limits");
    auto& p = *pair.panel;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString family = QString::fromUtf8(
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString accented = QString::fromUtf8("e\xCC\x81");
    const QString acute = QString::fromUtf8("\xCC\x81");
    struct Case {
        const char* what;
        QString text; // put into the file name edit (256 characters) by the program
        bool taken;
    } cases[] = {
        {"256 emoji", emoji.repeated(256), true},
        {"256 families of three", family.repeated(256), true},
        {"256 accented letters", accented.repeated(256), true},
        {"255 letters and a family", QString(255, 'a') + family, true},
        {"257 letters", QString(257, 'a'), false},
        {"256 letters and a family", QString(256, 'a') + family, false},
        {"256 emoji and a letter", emoji.repeated(256) + "a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pair.prompter.messages.clear();
        test::EditSettings(*pair.camera,
                           [&](settings::CameraSettings& record) { record.fileName = "before"; });
        p.SetDlgItemText(IDC_FILENAME, c.text);
        p.ClickButton(IDC_APPENDTIME); // reads the controls
        if (c.taken) {
            EXPECT_TRUE(pair.prompter.messages.isEmpty());
            EXPECT_EQ(pair.camera->Settings().fileName, c.text);
        } else {
            ASSERT_EQ(pair.prompter.messages.size(), 1);
            EXPECT_EQ(pair.prompter.messages[0].text, "Please enter no more than 256 characters.");
            EXPECT_EQ(pair.camera->Settings().fileName, "before");
        }
    }

    // Typing stops at the 256th character, whatever its size; a mark joining
    // the last character adds none.
    auto* edit = p.Item<QLineEdit>(IDC_FILENAME);
    edit->clear();
    edit->insert(QString(255, 'a'));
    edit->insert(family);
    EXPECT_EQ(edit->text(), QString(255, 'a') + family);
    edit->insert("b");
    edit->insert(emoji);
    EXPECT_EQ(edit->text(), QString(255, 'a') + family) << "a 257th character is refused";
    edit->insert(acute);
    EXPECT_EQ(edit->text(), QString(255, 'a') + family + acute);
}
