// A camera with no window at all: its own stream from the simulated camera,
// its own schedule, its uploads to a real FTP server.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "capture/camera.h"
#include "platform/core/clock.h"
#include "platform/media/login_cache.h"
#include "platform/registry/store.h"
#include "retention/ledger.h"
#include "tests/support/camera_scene.h"
#include "tests/support/ftp_server_process.h"
#include "tests/support/still_frames.h"
#include "tests/support/testcam_process.h"
#include "tests/support/wait_until.h"

namespace qb::capture {
namespace {

TEST(CameraWithoutWindows, SavesWithItsCaptionAndUploadsFromItsOwnStream) {
    // The simulated camera asks for digest authentication, so a frame can arrive only if the login
    // put into the cache below is used.
    test::TestcamProcess cam;
    ASSERT_TRUE(cam.Start({"--size", "320x240", "--fps", "15", "--auth", "digest", "--user",
                           "viewer", "--password", "s3cret"}))
        << cam.ErrorText().toStdString();
    QTemporaryDir folder, serverHome, storeFolder;
    test::FtpServerProcess server;
    test::FtpServerProcess::Options options;
    options.user = "uploader";
    options.password = "ftp-pw";
    options.home = serverHome.path();
    ASSERT_EQ(server.Start(options), test::FtpServerProcess::StartResult::Ready)
        << server.ErrorText().toStdString();

    // Nothing advances this clock during the test, so the save and the upload waited for below
    // must fall due without any time passing on it.
    core::ManualClock clock{1000};
    registry::Store store(storeFolder.filePath("registry.sqlite"));
    media::LoginCache logins;
    // Stored before the camera opens, under the same address, so the stream has its login from the
    // first attempt.
    logins.Store(cam.Address(), media::Login{"viewer", "s3cret"});
    Camera camera(CameraServices{clock, store, nullptr, &logins});
    EXPECT_FALSE(camera.Open(cam.Address(), text::LOGFONTA{}).has_value());
    test::EditSettings(camera, [&](settings::CameraSettings& record) {
        record.autoSave = 1;
        record.saveSeconds = "1";
        record.saveFolder = folder.path();
        // With no time appended the name is simply door.jpg, both in the folder and on the server.
        record.fileName = "door";
        record.autoFtp = 1;
        record.ftpSeconds = "1";
        record.ftp = {QStringLiteral("ftp://127.0.0.1:%1").arg(server.Port()), "", "uploader",
                      "ftp-pw"};
    });
    // The settings are copied, changed and handed back through ApplyOverlay, so the rest of the
    // overlay keeps its values.
    settings::OverlaySettings overlay = camera.Settings().overlay;
    overlay.captionText = QStringLiteral("Door %Y");
    camera.ApplyOverlay(overlay);
    camera.StartStream();

    const QString saved = folder.filePath("door.jpg");
    // The file shows up on the server as soon as the transfer begins, perhaps still incomplete.
    // The second wait, for the upload to end, must come before the two files are compared.
    ASSERT_TRUE(
        test::WaitUntil([&] { return QFile::exists(serverHome.filePath("door.jpg")); }, 20000))
        << "saved: " << QFile::exists(saved);
    ASSERT_TRUE(test::WaitUntil([&] { return !camera.UploadRunning(); }, 20000));
    QFile local(saved), remote(serverHome.filePath("door.jpg"));
    ASSERT_TRUE(local.open(QIODevice::ReadOnly) && remote.open(QIODevice::ReadOnly));
    EXPECT_EQ(remote.readAll(), local.readAll()) << "the file the camera saved, byte for byte";
    EXPECT_TRUE(camera.Status().Line().contains("saved")) << camera.Status().Line().toStdString();
    EXPECT_TRUE(camera.Status().Line().contains("uploaded"))
        << camera.Status().Line().toStdString();

    // Closed, it plays and saves nothing more.
    camera.Close();
    EXPECT_FALSE(camera.Source()->Started());
}

} // namespace
} // namespace qb::capture

namespace qb::capture {
namespace {

// "Delete uploaded images after N days": the next upload takes the old names
// from the server with it, and only those the camera uploaded.
TEST(CameraWithoutWindows, OldUploadsGoFromTheServerWithTheNextUpload) {
    QTemporaryDir folder, serverHome, storeFolder, stateFolder;
    test::FtpServerProcess server;
    test::FtpServerProcess::Options options;
    options.user = "uploader";
    options.password = "ftp-pw";
    options.home = serverHome.path();
    ASSERT_EQ(server.Start(options), test::FtpServerProcess::StartResult::Ready)
        << server.ErrorText().toStdString();
    // Named like the camera's own files and there before the camera starts. A clean-up that went
    // by the look of the name would take it too.
    ASSERT_FALSE(
        test::WriteFile(serverHome.filePath("image500.jpg"), "not the camera's").isEmpty());

    core::ManualClock clock{1000};
    registry::Store store(storeFolder.filePath("registry.sqlite"));
    retention::Ledger ledger(stateFolder.filePath("ledger.sqlite"));
    const QByteArray jpeg = test::CameraJpeg(test::CameraScene(160, 120));
    CameraServices services{clock, store};
    services.ledger = &ledger;
    // Every receiver delivers the same still frame, so the test needs no camera process and
    // depends only on the clock and the ticks given by hand.
    services.makeReceiver =
        test::StillFramesFrom([frame = test::FrameOf(jpeg, {160, 120})] { return frame; });
    Camera camera(services);
    camera.Open(QStringLiteral("camera.example"), text::LOGFONTA{});
    camera.StartStream();
    test::EditSettings(camera, [&](settings::CameraSettings& record) {
        record.autoSave = 1;
        record.saveSeconds = "1";
        record.saveFolder = folder.path();
        // Appends the clock's seconds to the name: at 1000 the file is image1000.jpg. Each save
        // thus gets a name of its own, and an old one can be told from a new one.
        record.appendTime = 1;
        record.autoFtp = 1;
        record.ftpSeconds = "1";
        record.ftp = {QStringLiteral("ftp://127.0.0.1:%1").arg(server.Port()), "", "uploader",
                      "ftp-pw"};
        record.retention.keepRemoteDays = 1;
    });
    // Waits for the name to appear and then for the upload to end, because the next tick should
    // find no upload in progress.
    const auto uploaded = [&](const char* name) {
        return test::WaitUntil([&] { return QFile::exists(serverHome.filePath(name)); }, 20000) &&
               test::WaitUntil([&] { return !camera.UploadRunning(); }, 20000);
    };
    camera.OnStreamTick();
    ASSERT_TRUE(uploaded("image1000.jpg"));
    // Two days of 86400 seconds take the clock from 1000 to 173800, which gives the next name and
    // puts the first upload beyond the one day it may stay.
    clock.Advance(2 * 86400);
    camera.OnStreamTick();
    ASSERT_TRUE(uploaded("image173800.jpg"));
    // The deletion gets its own wait, so the test does not depend on it being done at the moment
    // the upload ends.
    EXPECT_TRUE(test::WaitUntil(
        [&] { return !QFile::exists(serverHome.filePath("image1000.jpg")); }, 20000))
        << "older than a day on the server";
    EXPECT_TRUE(QFile::exists(serverHome.filePath("image500.jpg"))) << "never a name of another's";
    EXPECT_TRUE(QFile::exists(serverHome.filePath("image173800.jpg")));
}

} // namespace
} // namespace qb::capture

namespace qb::capture {
namespace {

// Run with no window, a camera of single pictures is asked for one only when
// a save is due, and the picture saved is the one asked for then.
TEST(CameraWithoutWindows, ASinglePictureCameraIsAskedWhenASaveIsDue) {
    test::TestcamProcess cam;
    ASSERT_TRUE(cam.Start({"--size", "320x240", "--fps", "15"})) << cam.ErrorText().toStdString();
    QTemporaryDir folder, storeFolder;
    // Real time here, as the saves must fall due by themselves while the test waits.
    core::SystemClock clock;
    registry::Store store(storeFolder.filePath("registry.sqlite"));
    Camera camera(CameraServices{clock, store});
    // Opened by its picture address rather than its stream address, which makes it a camera of
    // single pictures.
    camera.Open(cam.ImageUrl(), text::LOGFONTA{});
    test::EditSettings(camera, [&](settings::CameraSettings& record) {
        record.autoSave = 1;
        record.saveSeconds = "2";
        record.saveFolder = folder.path();
        // Each save needs a name of its own, or the files would replace one another and the count
        // below would never get past one.
        record.appendTime = 1;
    });
    camera.StartStream();
    const auto saved = [&] { return QDir(folder.path()).entryList({"*.jpg"}, QDir::Files).size(); };
    ASSERT_TRUE(test::WaitUntil([&] { return saved() >= 3; }, 20000));
    const std::uint64_t fetched = camera.Source()->FramesReceived();
    // With three files saved, at most five pictures may have been fetched. The two extra leave
    // room for one fetched at the start and one whose save is not finished.
    EXPECT_LE(fetched, std::uint64_t(saved()) + 2) << "a picture for each save, not one a second";
}

} // namespace
} // namespace qb::capture
