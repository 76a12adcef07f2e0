// An H.264 camera over RTSP with a login, as users open one: in its live view,
// saved with its caption and uploaded; and run with no window, decoding only
// what a save needs.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "capture/camera.h"
#include "platform/core/clock.h"
#include "platform/media/frame_source.h"
#include "platform/mediaview/frame_view.h"
#include "platform/registry/store.h"
#include "tests/support/camera_pair_fixture.h"
#include "tests/support/ftp_server_process.h"
#include "tests/support/rtsp_camera_process.h"
#include "tests/support/still_frames.h"
#include "tests/support/wait_until.h"
#include "windows/camera_panel_ids.h"

using namespace qb;
using namespace qb::windows;

namespace {

class RtspCamera : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::RtspCameraProcess::HasEncoder(QStringLiteral("x264enc")))
            GTEST_SKIP() << "GStreamer has no x264enc here";
        ASSERT_TRUE(camera_.Start({"serve", "--size", "320x240", "--fps", "15", "--user", "viewer",
                                   "--password", "rtsp-s3cret", "--auth", "digest"}))
            << camera_.ErrorText().toStdString();
    }
    test::RtspCameraProcess camera_;
};

TEST_F(RtspCamera, PlaysInItsLiveViewAfterTheLoginAndSavesAndUploadsItsFrames) {
    QTemporaryDir serverHome;
    test::FtpServerProcess server;
    test::FtpServerProcess::Options options;
    options.user = "uploader";
    options.password = "ftp-pw";
    options.home = serverHome.path();
    ASSERT_EQ(server.Start(options), test::FtpServerProcess::StartResult::Ready);

    test::CameraPairFixture pair;
    pair.Open(camera_.Url());
    ASSERT_TRUE(test::WaitUntil([&] { return pair.LoginPromptOpen(); }, 20000))
        << "the camera refused the stream without a login";
    pair.AnswerLogin("viewer", "rtsp-s3cret");
    ASSERT_TRUE(pair.WaitForFrames(3, 20000));
    EXPECT_TRUE(
        test::WaitUntil([&] { return pair.view->MediaControl()->DisplayDecodes() > 0; }, 10000))
        << "its pictures are shown";

    auto& p = *pair.panel;
    p.SetDlgItemText(IDC_SAVEFOLDER, pair.SaveFolder());
    p.SetDlgItemText(IDC_FILENAME, "rtsp");
    p.SetDlgItemText(IDC_FTPSERVER, QStringLiteral("ftp://127.0.0.1:%1").arg(server.Port()));
    p.SetDlgItemText(IDC_FTPUSER, "uploader");
    p.SetDlgItemText(IDC_FTPPASSWORD, "ftp-pw");
    p.ClickButton(IDC_SAVECURRENT);
    const QString saved = pair.SaveFolder() + "/rtsp.jpg";
    EXPECT_EQ(QImage(saved).size(), QSize(320, 240));
    p.ClickButton(IDC_FTPLASTSAVED);
    ASSERT_TRUE(
        test::WaitUntil([&] { return QFile::exists(serverHome.filePath("rtsp.jpg")); }, 20000));
    ASSERT_TRUE(test::WaitUntil([&] { return !pair.camera->UploadRunning(); }, 20000));
    QFile local(saved), remote(serverHome.filePath("rtsp.jpg"));
    ASSERT_TRUE(local.open(QIODevice::ReadOnly) && remote.open(QIODevice::ReadOnly));
    EXPECT_EQ(remote.readAll(), local.readAll());
}

// Nobody looks: the camera receives every picture but decodes only those it saves.
TEST_F(RtspCamera, WithNoWindowItDecodesOnlyThePicturesItSaves) {
    QTemporaryDir folder, storeFolder;
    core::SystemClock clock;
    registry::Store store(storeFolder.filePath("registry.sqlite"));
    media::LoginCache logins;
    logins.Store(QStringLiteral("127.0.0.1:%1").arg(camera_.Port()),
                 media::Login{"viewer", "rtsp-s3cret"});
    capture::Camera camera(capture::CameraServices{clock, store, nullptr, &logins});
    camera.Open(camera_.Url(), text::LOGFONTA{});
    test::EditSettings(camera, [&](settings::CameraSettings& record) {
        record.autoSave = 1;
        record.saveSeconds = "1";
        record.saveFolder = folder.path();
        record.appendTime = 1;
    });
    camera.StartStream();
    const auto saved = [&] { return QDir(folder.path()).entryList({"*.jpg"}, QDir::Files); };
    ASSERT_TRUE(test::WaitUntil([&] { return saved().size() >= 2; }, 30000));
    EXPECT_TRUE(camera.Source()->FramesOnRequest());
    const QImage picture(folder.filePath(saved().first()));
    EXPECT_EQ(picture.size(), QSize(320, 240));
    EXPECT_GT(camera.Source()->FramesReceived(), std::uint64_t(saved().size()) * 5)
        << "every picture received, few decoded";
}

} // namespace
