// Passwords typed where addresses go, in the action panel: kept as passwords,
// and the settings, their keys and the log carry the addresses masked.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "capture/stream_url.h"
#include "settings/settings_store.h"
#include "tests/support/camera_pair_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/scripted_secret_store.h"
#include "windows/camera_panel_ids.h"

using namespace qb;
using namespace qb::windows;

namespace {

// Every byte of the settings file and its journal.
QByteArray StoreBytes(const test::CameraPairFixture& pair) {
    QByteArray bytes;
    for (const QString& name : QDir(pair.storeFolder.path()).entryList(QDir::Files)) {
        QFile file(pair.storeFolder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes;
}

} // namespace

TEST(TypedPasswords, APasswordInEitherAddressFieldGoesToTheKeyringNotTheSettings) {
    test::ScriptedSecretStore keys;
    test::LogCapture log;
    test::CameraPairFixture pair;
    pair.keyring = &keys;
    pair.Open(QStringLiteral("cam:81"));
    keys.Answer(keyring::Status::Ok);
    auto& p = *pair.panel;
    p.SetDlgItemText(IDC_CAMERAURL, "http://bob:t0p-s3cret@cam:81/axis-cgi/mjpg/video.cgi");
    p.SetDlgItemText(IDC_FTPSERVER, "ftp://carol:ftp-s3cret@ftp.example/pics");
    p.SetDlgItemText(IDC_SAVEFOLDER, pair.SaveFolder());
    p.ClickButton(IDC_SAVECURRENT); // a save's log line names the camera
    p.Command(dialogs::IDCANCEL);
    QCoreApplication::processEvents();

    const QByteArray stored = StoreBytes(pair);
    EXPECT_FALSE(stored.contains("t0p-s3cret"));
    EXPECT_FALSE(stored.contains("ftp-s3cret"));
    settings::CameraSettings loaded;
    loaded.cameraUrl = "http://bob:***@cam:81/axis-cgi/mjpg/video.cgi";
    settings::LoadSettings(*pair.store, loaded, {});
    EXPECT_EQ(loaded.cameraUrl, "http://bob:***@cam:81/axis-cgi/mjpg/video.cgi");
    EXPECT_EQ(loaded.ftp.server, "ftp://carol:***@ftp.example/pics");
    EXPECT_EQ(loaded.ftp.user, "carol") << "an empty user field takes the address's";

    bool loginKept = false;
    for (const auto& [key, secrets] : keys.writes) {
        EXPECT_FALSE(key.contains("s3cret")) << key.toStdString();
        if (secrets.login && secrets.login->password == "t0p-s3cret") {
            loginKept = true;
            EXPECT_EQ(key, "http://bob:***@cam:81/axis-cgi/mjpg/video.cgi");
            EXPECT_EQ(secrets.login->user, "bob");
        }
    }
    EXPECT_TRUE(loginKept);
    EXPECT_TRUE(std::any_of(keys.writes.begin(), keys.writes.end(), [](const auto& write) {
        return write.second.ftpPassword == QString("ftp-s3cret");
    })) << "the FTP password is kept as the camera's";
    EXPECT_FALSE(log.All().contains("s3cret")) << log.All().toStdString();
}

// Before addresses were masked in keys, a password typed into the main
// window's address named the key as typed.
TEST(TypedPasswords, SettingsStoredUnderAKeyWithItsPasswordStayReadableAndMoveUnderTheMaskedOne) {
    const QString address = QStringLiteral("viewer:pw-in-key@cam:82");
    test::CameraPairFixture pair;
    {
        settings::CameraSettings old;
        old.cameraUrl = capture::StreamUrlFor(address);
        old.saveFolder = "/srv/old-pictures";
        old.saveSeconds = "7";
        ASSERT_FALSE(settings::SaveSettings(*pair.store, old).has_value());
    }
    pair.Open(address);
    EXPECT_EQ(pair.camera->Settings().saveFolder, "/srv/old-pictures");
    EXPECT_EQ(pair.panel->GetDlgItemText(IDC_SAVESECONDS), "7");
    EXPECT_FALSE(pair.panel->GetDlgItemText(IDC_CAMERAURL).contains("pw-in-key"));
    pair.panel->Command(dialogs::IDCANCEL);

    EXPECT_FALSE(settings::CameraKeyExists(*pair.store, capture::StreamUrlFor(address)));
    settings::CameraSettings moved;
    moved.cameraUrl = capture::SettingsKeyFor(address);
    settings::LoadSettings(*pair.store, moved, {});
    EXPECT_EQ(moved.saveFolder, "/srv/old-pictures");
}
