// quillbeam-capture with real peers and no display: the simulated camera with
// a login, an FTP server, the passwords in files only the user can read.
#include <csignal>
#include <memory>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "capture/stream_url.h"
#include "platform/keyring/camera_secrets.h"
#include "platform/keyring/credential_name.h"
#include "platform/keyring/secrets_file.h"
#include "platform/registry/store.h"
#include "settings/settings_store.h"
#include "tests/support/ftp_server_process.h"
#include "tests/support/testcam_process.h"
#include "tests/support/wait_until.h"

namespace qb::service {
namespace {

// Runs the real program against a simulated camera and an FTP server. StartServer has to come
// before StoreCamera, which writes the server's port into the settings, and both come before Start
// along with GivePasswords. What the service writes to standard error gathers in said_, and the
// tests wait on that text.
class ServiceCapture : public ::testing::Test {
protected:
    void SetUp() override {
        // The camera asks for a digest login; user and password have to match what GivePasswords
        // writes.
        ASSERT_TRUE(cam_.Start({"--size", "320x240", "--fps", "10", "--auth", "digest", "--user",
                                "viewer", "--password", "cam-s3cret"}))
            << cam_.ErrorText().toStdString();
        ASSERT_TRUE(QDir().mkpath(Config()));
        ASSERT_TRUE(QDir().mkpath(Pictures()));
        ASSERT_TRUE(QDir().mkpath(ServerHome()));
    }

    QString Config() const { return home_.path() + "/config/quillbeam"; }
    QString Pictures() const { return home_.path() + "/pictures"; }
    QString ServerHome() const { return home_.path() + "/ftp"; }
    // Settings and passwords are both filed under this key, which is how the service can bring
    // them together for one camera.
    QString Key() const { return capture::SettingsKeyFor(cam_.Address()); }

    void StartServer(int readLimit = 0) {
        test::FtpServerProcess::Options options;
        options.user = "uploader";
        options.password = "ftp-s3cret";
        options.home = ServerHome();
        options.readLimit = readLimit;
        ASSERT_EQ(server_.Start(options), test::FtpServerProcess::StartResult::Ready)
            << server_.ErrorText().toStdString();
    }

    // Calling it again writes over the same key, which is how a test changes the interval of a
    // running service.
    void StoreCamera(const QString& saveSeconds) {
        settings::CameraSettings camera;
        camera.cameraUrl = Key();
        camera.autoSave = 1;
        camera.saveSeconds = saveSeconds;
        camera.saveFolder = Pictures();
        camera.fileName = "door";
        camera.autoFtp = 1;
        camera.ftpSeconds = "1";
        // The settings name the FTP user but hold no password; the service has to find that in the
        // secrets file.
        camera.ftp = {QStringLiteral("ftp://127.0.0.1:%1").arg(server_.Port()), "", "uploader", ""};
        camera.overlay.captionText = "Door";
        camera.overlay.textX = 10;
        camera.overlay.textY = 10;
        // The store is closed on return, before the service is started or told to read it again.
        registry::Store store(Config() + "/registry.sqlite");
        ASSERT_FALSE(settings::SaveSettings(store, camera));
    }

    // The camera's login as a systemd credential, the FTP password in the secrets file.
    void GivePasswords(mode_t secretsMode = 0600) {
        ASSERT_TRUE(QDir().mkpath(credentials_.path()));
        // systemd hands over each credential as a file named after it in CREDENTIALS_DIRECTORY, so
        // the name has to be the one the service works out from the key.
        QFile login(
            credentials_.filePath(keyring::CredentialName(Key(), keyring::SecretPart::Login)));
        ASSERT_TRUE(login.open(QIODevice::WriteOnly));
        login.write(keyring::EncodeLogin({"viewer", "cam-s3cret"}).toUtf8());
        login.close();
        const QString secrets = Config() + "/secrets";
        QFile file(secrets);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(keyring::WithEntry({}, {Key(), keyring::SecretPart::FtpPassword, "ftp-s3cret"}));
        file.close();
        // QFile creates files with the umask's mode, commonly 0644, which the service refuses, so
        // the mode is set outright.
        ASSERT_EQ(::chmod(QFile::encodeName(secrets).constData(), secretsMode), 0);
    }

    std::unique_ptr<QProcess> Start() {
        auto service = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        // Left in place, it would send the service's messages to whatever manager runs the tests.
        env.remove("NOTIFY_SOCKET");
        env.insert("XDG_CONFIG_HOME", home_.path() + "/config");
        env.insert("XDG_STATE_HOME", home_.path() + "/state");
        env.insert("XDG_RUNTIME_DIR", home_.path());
        env.insert("CREDENTIALS_DIRECTORY", credentials_.path());
        // A machine with no keyring: the files are what there is.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillbeam-no-bus");
        service->setProcessEnvironment(env);
        service->start(QB_CAPTURE_PROGRAM, {});
        // This says only that the process exists, so tests wait for a log line before they rely on
        // it. It is an EXPECT because a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(service->waitForStarted(10000));
        return service;
    }

    // Searches all that was said so far, so text from an earlier call matches at once; to wait for
    // a repeat, count it as SavesSaid does. Output can be read from the process only once, so each
    // reader has to append it to said_.
    bool Said(QProcess& service, const QString& text, int ms = 20000) {
        return test::WaitUntil(
            [&] {
                said_ += QString::fromUtf8(service.readAllStandardError());
                return said_.contains(text);
            },
            ms);
    }
    // Reads what it says for a while.
    void Drain(QProcess& service, int ms) {
        // The condition is never true, so the wait lasts the full time while output is collected.
        test::WaitUntil(
            [&] {
                said_ += QString::fromUtf8(service.readAllStandardError());
                return false;
            },
            ms);
    }
    // Call it only while the service runs: the id of an ended process is 0, and kill with 0
    // signals the test's own process group. A failed assertion leaves this function but not the
    // test.
    static void Signal(QProcess& service, int signal) {
        ASSERT_EQ(::kill(static_cast<pid_t>(service.processId()), signal), 0);
    }
    // Counts only what has been read into said_, so read the output first.
    int SavesSaid() const { return static_cast<int>(said_.count(": saved ")); }

    QTemporaryDir home_;
    QTemporaryDir credentials_;
    test::TestcamProcess cam_;
    test::FtpServerProcess server_;
    QString said_;
};

TEST_F(ServiceCapture, SavesWithTheCaptionAndUploadsTheSameBytesWithPasswordsFromFiles) {
    StartServer();
    StoreCamera("1");
    GivePasswords();
    const std::unique_ptr<QProcess> service = Start();
    ASSERT_TRUE(Said(*service, ": uploaded door.jpg")) << said_.toStdString();
    Signal(*service, SIGTERM);
    ASSERT_TRUE(service->waitForFinished(5000));
    EXPECT_EQ(service->exitCode(), 0);
    // Takes in the last output too, so the search for passwords below covers the shutdown.
    said_ += QString::fromUtf8(service->readAllStandardError());

    // Read after the service has ended, when it can no longer write door.jpg again between the two
    // reads.
    QFile local(Pictures() + "/door.jpg"), remote(ServerHome() + "/door.jpg");
    ASSERT_TRUE(local.open(QIODevice::ReadOnly) && remote.open(QIODevice::ReadOnly));
    const QByteArray saved = local.readAll();
    EXPECT_EQ(remote.readAll(), saved) << "the file saved, byte for byte";
    const QImage picture = QImage::fromData(saved);
    EXPECT_EQ(picture.size(), QSize(320, 240));
    EXPECT_FALSE(said_.contains("cam-s3cret") || said_.contains("ftp-s3cret")) << "no password";
    EXPECT_FALSE(said_.contains("wants a login")) << said_.toStdString();
}

TEST_F(ServiceCapture, ASecretsFileOthersCanReadIsRefusedAndSaysWhy) {
    StartServer();
    StoreCamera("1");
    GivePasswords(0644);
    const std::unique_ptr<QProcess> service = Start();
    EXPECT_TRUE(Said(*service, Config() + "/secrets")) << said_.toStdString();
    EXPECT_TRUE(said_.contains("644")) << "names its mode: " << said_.toStdString();
    // The camera's login comes from the credential and not from this file, so only the upload is
    // held back.
    EXPECT_TRUE(Said(*service, "no upload: the FTP password of uploader could not be read"))
        << "no login known to be incomplete is sent: " << said_.toStdString();
    // This would mean that the server had been tried without the right password.
    EXPECT_FALSE(said_.contains("cannot log in")) << said_.toStdString();
    Signal(*service, SIGTERM);
    ASSERT_TRUE(service->waitForFinished(5000));
    EXPECT_FALSE(QFile::exists(ServerHome() + "/door.jpg"));
}

TEST_F(ServiceCapture, SighupTakesANewIntervalWithoutDroppingTheStream) {
    StartServer();
    StoreCamera("1");
    GivePasswords();
    const std::unique_ptr<QProcess> service = Start();
    ASSERT_TRUE(Said(*service, ": saved "));
    // Said cannot wait for the second save, because the first one already left ": saved " in
    // said_.
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            said_ += QString::fromUtf8(service->readAllStandardError());
            return SavesSaid() >= 2;
        },
        20000))
        << "every other second";
    StoreCamera("600");
    Signal(*service, SIGHUP);
    // The count below starts only after the new settings are in force, so a save made under the
    // old interval does not spoil it.
    ASSERT_TRUE(Said(*service, "Settings read again"));
    const int before = SavesSaid();
    // Four seconds would bring about two more saves at the old pace.
    Drain(*service, 4000);
    EXPECT_EQ(SavesSaid(), before) << "ten minutes apart now: " << said_.toStdString();
    EXPECT_FALSE(said_.contains(": reconnected")) << "the stream stayed";
    Signal(*service, SIGTERM);
    ASSERT_TRUE(service->waitForFinished(5000));
}

// A stop in the middle of an upload: the service ends within its bound, and
// the server has nothing under the image's name.
TEST_F(ServiceCapture, SigtermDuringAnUploadLeavesNoPartialFileUnderItsName) {
    StartServer(256); // bytes a second: a 320 x 240 image takes the better part of a minute
    StoreCamera("1");
    GivePasswords();
    const std::unique_ptr<QProcess> service = Start();
    ASSERT_TRUE(Said(*service, ": saved "));
    // The data arrives under a name with a leading dot, so a size above 0 shows a transfer under
    // way. Each poll makes a new QFileInfo, as one object would keep its first answer, and a
    // missing file has size 0.
    ASSERT_TRUE(
        test::WaitUntil([&] { return QFileInfo(ServerHome() + "/.door.jpg").size() > 0; }, 20000))
        << "the upload runs";
    Signal(*service, SIGTERM);
    // Far less than the upload still needs, so the service has to break it off and not wait for
    // its end.
    ASSERT_TRUE(service->waitForFinished(5000)) << "stopped within 5 s";
    EXPECT_EQ(service->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(ServerHome() + "/door.jpg"));
    EXPECT_FALSE(QImage(Pictures() + "/door.jpg").isNull()) << "the saved image is whole";
}

} // namespace
} // namespace qb::service
