// A camera's kept login and FTP password through a secret store that answers
// when the test says: late, failing (a locked keyring), or with nowhere to keep them.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "capture/camera.h"
#include "platform/core/clock.h"
#include "platform/media/login_cache.h"
#include "platform/registry/store.h"
#include "tests/support/scripted_secret_store.h"
#include "tests/support/still_frames.h"

namespace qb::capture {
namespace {

using keyring::Status;

class CameraSecrets : public ::testing::Test {
protected:
    // Fills in the services before the camera is made from them, then opens it. The tests expect
    // the first read of the secret store to be pending after this, without a stream being started.
    void OpenCamera(const QString& address = QStringLiteral("door.example")) {
        services.secretStore = &store;
        services.logins = &logins;
        // Short enough that a second read falls well inside the two seconds the retry test waits
        // for it.
        services.secretRetry = std::chrono::milliseconds(200);
        // Each receiver made raises the count, which is how the tests see whether a stream was
        // started. The receiver delivers no frames, so no network is touched.
        services.makeReceiver = [this](media::StreamConfig, media::StreamCallbacks) {
            ++started;
            return std::make_unique<test::StillFrames>([] { return nullptr; });
        };
        camera = std::make_unique<Camera>(services);
        camera->Open(address, text::LOGFONTA{});
    }
    QString Key() const { return camera->SettingsKey(); }
    // Handling one event can post another, so a single pass might stop half way through a chain of
    // queued calls.
    void Settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // camera goes before the services, stores, clock and folder it works with.
    QTemporaryDir storeFolder;
    core::ManualClock clock{1000};
    registry::Store settingsStore{storeFolder.filePath("registry.sqlite")};
    test::ScriptedSecretStore store;
    media::LoginCache logins;
    CameraServices services{clock, settingsStore};
    std::unique_ptr<Camera> camera;
    int started = 0;
};

TEST_F(CameraSecrets, TheStreamWaitsForTheKeyringHoweverLongItTakes) {
    OpenCamera();
    camera->StartStream();
    ASSERT_EQ(store.reads.size(), 1u);
    QTest::qWait(3500); // longer than any fixed wait would be
    EXPECT_EQ(started, 0) << "a prompt would ask for what the keyring keeps";
    EXPECT_EQ(media::NoticeText(*camera->Source(), false), "Waiting for the keyring");

    // One answer carries both secrets. The checks below find the login in the shared cache under
    // the camera's host and port, and the FTP password in the camera's settings.
    store.Answer(Status::Ok, {keyring::Login{"viewer", "s3cret"}, QString("ftp-pw")});
    Settle();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(media::NoticeText(*camera->Source(), false).startsWith("Connecting to"))
        << "nothing waits any more";
    ASSERT_TRUE(logins.Find(camera->Source()->Address().hostPort));
    EXPECT_EQ(camera->Settings().ftp.password, "ftp-pw");
}

// A locked keyring fails the first read; unlocked later, its login is used at once.
TEST_F(CameraSecrets, AKeyringThatFailedIsAskedAgainAndALateLoginIsUsedAtOnce) {
    OpenCamera();
    camera->StartStream();
    store.Answer(Status::Failed);
    Settle();
    EXPECT_EQ(started, 1) << "a failed keyring does not hold the stream back";
    // Set up before the second answer is given, so the signal cannot pass unseen.
    QSignalSpy stored(&logins, &media::LoginCache::loginStored);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.reads.size() == 2; }, 2000))
        << "asked again after a while";
    store.Answer(Status::Ok, {keyring::Login{"viewer", "s3cret"}, std::nullopt});
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored.count() == 1; }, 2000))
        << "the source that was refused retries with it";
    EXPECT_EQ(logins.Find(camera->Source()->Address().hostPort)->password, "s3cret");
    // More than two retry intervals of 200 ms, so a camera that kept asking would have added a
    // read by now.
    QTest::qWait(500);
    EXPECT_EQ(store.reads.size(), 2u) << "asked no more once it answered";
}

TEST_F(CameraSecrets, AClearedFtpPasswordOrAnEmptyLoginIsRemovedNotKept) {
    OpenCamera();
    store.Answer(Status::Ok, {keyring::Login{"viewer", "s3cret"}, QString("old-pw")});
    Settle();
    ASSERT_EQ(camera->Settings().ftp.password, "old-pw");

    // Clearing the password in the settings is only half of it: the removal is expected once
    // StoreSettings has run.
    test::EditSettings(*camera, [](settings::CameraSettings& s) { s.ftp.password.clear(); });
    camera->StoreSettings();
    ASSERT_EQ(store.removals.size(), 1u);
    EXPECT_EQ(store.removals[0].key, Key());
    EXPECT_TRUE(store.removals[0].parts.ftpPassword);
    EXPECT_FALSE(store.removals[0].parts.login) << "the camera's login stays";
    // Storing again with the password still empty must not ask for a second removal.
    camera->StoreSettings();
    EXPECT_EQ(store.removals.size(), 1u) << "removed once";
    EXPECT_TRUE(store.writes.empty());

    // A camera that now lets in with no login: nothing is kept for it.
    logins.Store(camera->Source()->Address().hostPort, media::Login{});
    // Storing an empty login in the shared cache is enough: the camera reacts to it with no call
    // of its own, and this time only the login is named.
    ASSERT_EQ(store.removals.size(), 2u);
    EXPECT_TRUE(store.removals[1].parts.login);
    EXPECT_FALSE(store.removals[1].parts.ftpPassword);
}

TEST_F(CameraSecrets, WithoutAKeyringTheStatusSaysSoAndNoIncompleteLoginIsSent) {
    OpenCamera();
    store.Answer(Status::Unavailable);
    Settle();
    EXPECT_TRUE(camera->Status().Line().startsWith("Passwords are not kept: no keyring runs"))
        << camera->Status().Line().toStdString();

    test::EditSettings(*camera, [](settings::CameraSettings& s) {
        s.saveFolder = "/pics";
        // A user name with an empty password, the incomplete login that must not go out.
        s.ftp = {"ftp.example", "", "uploader", ""};
    });
    // Gives the camera an output file name before the upload is asked for. The status text checked
    // below shows that the missing password is the reason for the refusal.
    camera->MakeOutputFileName();
    EXPECT_EQ(camera->UploadLastSavedImage(), FtpUploader::Start::NothingToSend);
    EXPECT_FALSE(camera->UploadRunning());
    EXPECT_TRUE(camera->Status().upload.contains(
        "the FTP password of uploader is not kept without a keyring: type it in the panel"))
        << camera->Status().upload.toStdString();

    // Typed in this run, or a login that needs none: sent.
    for (const char* user : {"anonymous", "uploader"}) {
        SCOPED_TRACE(user);
        test::EditSettings(*camera, [user](settings::CameraSettings& s) {
            // The loop covers both ways past the refusal: anonymous with no password, and the same
            // user as before with one typed in.
            s.ftp.user = user;
            s.ftp.password = QString(user) == "uploader" ? "typed" : "";
        });
        EXPECT_EQ(camera->UploadLastSavedImage(), FtpUploader::Start::Started);
        // Only the start of the upload is checked, not its success. The wait keeps the next pass
        // from meeting an upload still running.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !camera->UploadRunning(); }, 20000));
    }
}

} // namespace
} // namespace qb::capture
