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
#include "tests/support/ftp_server_process.h"
#include "tests/support/still_frames.h"
#include "tests/support/testcam_process.h"
#include "tests/support/wait_until.h"

namespace qb::capture {
namespace {

TEST(CameraWithoutWindows, SavesWithItsCaptionAndUploadsFromItsOwnStream) {
    test::TestcamProcess cam;
    ASSERT_TRUE(cam.start({"--size", "320x240", "--fps", "15", "--auth", "digest", "--user",
                           "viewer", "--password", "s3cret"}))
        << cam.errorText().toStdString();
    QTemporaryDir folder, serverHome, storeFolder;
    test::FtpServerProcess server;
    test::FtpServerProcess::Options options;
    options.user = "uploader";
    options.password = "ftp-pw";
    options.home = serverHome.path();
    ASSERT_EQ(server.start(options), test::FtpServerProcess::Start::Ready)
        << server.errorText().toStdString();

    core::ManualClock clock{1000};
    registry::Store store(storeFolder.filePath("registry.sqlite"));
    media::LoginCache logins;
    logins.store(cam.address(), media::Login{"viewer", "s3cret"});
    Camera camera(CameraServices{clock, store, nullptr, &logins});
    EXPECT_FALSE(camera.Open(cam.address(), text::LOGFONTA{}).has_value());
    test::EditSettings(camera, [&](settings::CameraSettings& record) {
        record.autoSave = 1;
        record.saveSeconds = "1";
        record.saveFolder = folder.path();
        record.fileName = "door";
        record.autoFtp = 1;
        record.ftpSeconds = "1";
        record.ftp = {QStringLiteral("ftp://127.0.0.1:%1").arg(server.port()), "", "uploader",
                      "ftp-pw"};
    });
    settings::OverlaySettings overlay = camera.Settings().overlay;
    overlay.captionText = QStringLiteral("Door %Y");
    camera.ApplyOverlay(overlay);
    camera.StartStream();

    const QString saved = folder.filePath("door.jpg");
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
