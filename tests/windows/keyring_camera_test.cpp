// A camera whose logins are kept in the desktop keyring: opened again, it plays
// and has its FTP password with nobody typing. Run twice by ctest: with a real
// Secret Service (tests/support/with_keyring.sh) and with no session bus.
#include <QLineEdit>
#include <gtest/gtest.h>

#include "capture/stream_url.h"
#include "platform/core/outside_text.h"
#include "platform/keyring/keyring.h"
#include "platform/mediaview/frame_view.h"
#include "tests/support/camera_pair_fixture.h"
#include "tests/support/testcam_process.h"
#include "tests/support/wait_until.h"
#include "windows/camera_panel_ids.h"

using namespace qb;

namespace {

// Both tests ask this, one to skip and the other to run, so a given environment executes exactly
// one of them. The flag must be exactly 1 and the unusable reason unset or empty; that reason is
// reused as the skip text.
bool SecretServiceRuns() {
    return qgetenv("QB_PRIVATE_KEYRING") == "1" &&
           qEnvironmentVariableIsEmpty("QB_KEYRING_UNUSABLE");
}

QString CameraKey(const QString& address) {
    return core::MaskUrlPassword(capture::StreamUrlFor(address));
}

// Turns the callback answer into a return value by waiting up to 20 seconds. Without an answer the
// caller gets Failed with empty secrets, so a timeout shows up as a failed status check.
keyring::ReadResult ReadBack(keyring::Keyring& keys, const QString& key) {
    std::optional<keyring::ReadResult> answer;
    keys.Read(key, [&](const keyring::ReadResult& r) { answer = r; });
    test::WaitUntil([&] { return answer.has_value(); }, 20000);
    return answer.value_or(keyring::ReadResult{keyring::Status::Failed, {}});
}

} // namespace

TEST(KeyringCamera, ADigestCameraOpensWithItsKeptLoginAndFtpPasswordAndNoPrompt) {
    if (!SecretServiceRuns())
        GTEST_SKIP() << "needs a Secret Service: "
                     << qEnvironmentVariable("QB_KEYRING_UNUSABLE", "run by ctest").toStdString();
    test::TestcamProcess camera;
    ASSERT_TRUE(camera.Start({"--size", "160x120", "--fps", "10", "--auth", "digest", "--user",
                              "viewer", "--password", "s3cr:et é"}));
    keyring::Keyring keys;
    const QString key = CameraKey(camera.Address());
    std::optional<keyring::Status> written;
    keys.Write(key, {keyring::Login{"viewer", "s3cr:et é"}, QString("ftp-pä55")},
               [&](keyring::Status s) { written = s; });
    ASSERT_TRUE(test::WaitUntil([&] { return written.has_value(); }, 20000));
    ASSERT_EQ(*written, keyring::Status::Ok);

    test::CameraPairFixture pair;
    pair.keyring = &keys;
    pair.Open(camera.Address());
    ASSERT_TRUE(pair.WaitForFrames()) << "the kept login opened the stream";
    EXPECT_FALSE(pair.LoginPromptOpen());
    EXPECT_EQ(pair.camera->Settings().ftp.password, "ftp-pä55");
    EXPECT_EQ(pair.panel->GetDlgItemText(windows::IDC_FTPPASSWORD), "ftp-pä55");

    // A new FTP password is kept when the panel stores its settings.
    pair.panel->SetDlgItemText(windows::IDC_FTPPASSWORD, "new one");
    pair.panel->Command(dialogs::IDCANCEL);
    const keyring::ReadResult after = ReadBack(keys, key);
    ASSERT_EQ(after.status, keyring::Status::Ok);
    EXPECT_EQ(after.secrets.ftpPassword, QString("new one"));
    ASSERT_TRUE(after.secrets.login.has_value());
    EXPECT_EQ(after.secrets.login->user, "viewer");
}

TEST(KeyringCamera, WithoutAKeyringTheCameraAsksAsBefore) {
    if (SecretServiceRuns())
        GTEST_SKIP() << "a keyring runs here";
    test::TestcamProcess camera;
    ASSERT_TRUE(camera.Start({"--size", "160x120", "--fps", "10", "--auth", "digest", "--user",
                              "viewer", "--password", "pw"}));
    keyring::Keyring keys;
    test::CameraPairFixture pair;
    pair.keyring = &keys;
    pair.Open(camera.Address());
    EXPECT_TRUE(test::WaitUntil([&] { return pair.LoginPromptOpen(); }, 10000))
        << "the stream starts and the login is asked for";
    EXPECT_EQ(pair.camera->Settings().ftp.password, "");
    EXPECT_TRUE(pair.view->MediaControl()->FooterText().startsWith(
        "Passwords are not kept: no keyring runs"))
        << "where the user looks: " << pair.view->MediaControl()->FooterText().toStdString();
    pair.CancelLogin();
}

TEST(KeyringCamera, AClearedFtpPasswordIsRemovedAndDoesNotComeBack) {
    if (!SecretServiceRuns())
        GTEST_SKIP() << "needs a Secret Service: "
                     << qEnvironmentVariable("QB_KEYRING_UNUSABLE", "run by ctest").toStdString();
    keyring::Keyring keys;
    const QString address = QStringLiteral("127.0.0.1:1");
    const QString key = CameraKey(address);
    std::optional<keyring::Status> written;
    keys.Write(key, {std::nullopt, QString("to-be-cleared")},
               [&](keyring::Status s) { written = s; });
    ASSERT_TRUE(test::WaitUntil([&] { return written.has_value(); }, 20000));
    {
        test::CameraPairFixture pair;
        pair.keyring = &keys;
        pair.Open(address);
        ASSERT_TRUE(test::WaitUntil(
            [&] { return pair.panel->GetDlgItemText(windows::IDC_FTPPASSWORD) == "to-be-cleared"; },
            20000));
        pair.panel->SetDlgItemText(windows::IDC_FTPPASSWORD, "");
        pair.panel->Command(dialogs::IDCANCEL);
        keys.Finish(std::chrono::seconds(10));
    }
    EXPECT_FALSE(ReadBack(keys, key).secrets.ftpPassword.has_value()) << "removed";

    test::CameraPairFixture again;
    again.keyring = &keys;
    again.Open(address);
    ASSERT_TRUE(test::WaitUntil([&] { return again.camera->Source()->Started(); }, 20000));
    EXPECT_EQ(again.panel->GetDlgItemText(windows::IDC_FTPPASSWORD), "");
}

// Enter on the main window ends the program at once: what every open panel
// stores, its FTP password included, must have reached the keyring by then.
TEST(KeyringCamera, EndingTheProgramKeepsThePasswordTypedInAPanel) {
    if (!SecretServiceRuns())
        GTEST_SKIP() << "needs a Secret Service: "
                     << qEnvironmentVariable("QB_KEYRING_UNUSABLE", "run by ctest").toStdString();
    keyring::Keyring keys;
    test::CameraPairFixture pair;
    pair.keyring = &keys;
    pair.Open(QStringLiteral("127.0.0.1:2"));
    ASSERT_TRUE(test::WaitUntil([&] { return pair.camera->Source()->Started(); }, 20000));
    pair.panel->SetDlgItemText(windows::IDC_FTPPASSWORD, "typed before Enter");
    // What the main window's ending does for each open camera, then the program.
    pair.camera->ReadAndStoreSettings();
    keys.Finish(std::chrono::seconds(10));

    keyring::Keyring afterRestart;
    EXPECT_EQ(ReadBack(afterRestart, CameraKey(QStringLiteral("127.0.0.1:2"))).secrets.ftpPassword,
              QString("typed before Enter"));
}
