/*
 * Uploads pictures to real FTP and SFTP servers, moves a manual clock forward and checks which of
 * them the camera's age limit deletes there. Upload sends names and records each one with the
 * retention object, whose ledger is a file in the temporary folder. RunDue asks that object for
 * the names that are due, deletes them on the server and reports the outcome back, and this report
 * is what lets it forget names or try them later. The two derived fixtures differ in the server
 * they start and in how sessions are opened.
 */
#include "capture/remote_delete.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "retention/camera_retention.h"
#include "tests/support/ftp_server_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/sshd_process.h"

// "Delete uploaded images after N days" against real servers: pyftpdlib on a
// free loopback port, and Debian's sshd (root only).
namespace qb::capture {
namespace {

using test::FilesUnder;
using test::FtpServerProcess;
using test::SshdProcess;

constexpr std::int64_t kDay = 24 * 60 * 60;
constexpr std::int64_t kStart = 1'800'000'000;
const QString kCamera = QStringLiteral("http://cam/video.mjpg");
const QString kPassword = QStringLiteral("s3cr3t-Pa55");

class RemoteDeletes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        frame = test::WriteFile(dir.filePath("frame.jpg"), "a picture");
    }

    // Uploads the names as the camera would, each recorded at the clock's time.
    void Upload(const ftp::Target& target, const QString& folder, const QStringList& names) {
        for (const QString& name : names) {
            // RunUpload does the whole upload within the call, so no uploader, thread or event
            // loop is needed here.
            const UploadOutcome outcome =
                RunUpload(UploadJob{frame, name, target}, opener, nullptr, nullptr);
            ASSERT_TRUE(outcome.Ok()) << outcome.message.toStdString();
            // The folder reported by the outcome is what gets recorded, and later deletions look
            // there.
            ASSERT_EQ(outcome.folder, folder);
            retention.OnUploaded(outcome.server, outcome.folder, outcome.remoteName);
        }
    }

    // With nothing due it returns an empty outcome, with no names gone and none failed.
    retention::RemoteDeleteOutcome RunDue(const ftp::Target& target) {
        const auto job = retention.DueRemoteDeletes({.keepRemoteDays = 7}, target);
        if (!job)
            return {};
        const auto outcome = RunRemoteDeletes(*job, opener, nullptr);
        // Without this report the names would stay recorded as if still on the server.
        retention.OnRemoteDeletes(outcome);
        return outcome;
    }

    // The order counts: the ledger's path comes from dir, and retention is built from the ledger
    // and the clock.
    QTemporaryDir dir;
    QString frame;
    core::ManualClock clock{kStart};
    retention::Ledger ledger{dir.filePath("state/ledger.sqlite")};
    retention::CameraRetention retention{ledger, clock, kCamera, "cam"};
    // A member and not a constant, so that the SFTP fixture can put in an opener that knows its
    // server's key.
    SessionOpener opener = [](const QString& agent, const std::atomic<bool>* cancel) {
        return ftp::Session::Open(agent, ftp::Timeouts{}, cancel);
    };
};

class FtpRemoteDeletes : public RemoteDeletes {
protected:
    // Called by each test instead of SetUp, so that a test can pass special replies. Login and
    // home are overwritten in any case, and the target is built last because the port is known
    // only once the server runs.
    void StartServer(FtpServerProcess::Options options = {}) {
        home = dir.filePath("home");
        ASSERT_TRUE(QDir().mkpath(home + "/pics"));
        options.user = "camera";
        options.password = kPassword;
        options.home = home;
        ASSERT_EQ(server.Start(options), FtpServerProcess::StartResult::Ready)
            << server.ErrorText().toStdString();
        target = {QStringLiteral("ftp://127.0.0.1:%1").arg(server.Port()), "pics", "camera",
                  kPassword};
    }
    QString home;
    FtpServerProcess server;
    ftp::Target target;
};

TEST_F(FtpRemoteDeletes, OnlyItsOwnNamesOlderThanTheLimitGo) {
    StartServer();
    Upload(target, "pics", {"old-1.jpg", "old-2.jpg", "again.jpg"});
    test::WriteFile(home + "/pics/users-own.jpg", "not the camera's");
    test::WriteFile(home + "/pics/old-3.jpg", "a look-alike never uploaded");
    clock.Advance(5 * kDay);
    Upload(target, "pics", {"again.jpg"});   // the same name sent anew: its time starts again
    QFile::remove(home + "/pics/old-2.jpg"); // someone removed it on the server already
    clock.Advance(3 * kDay);

    test::LogCapture log;
    const auto outcome = RunDue(target);
    EXPECT_EQ(outcome.gone.size(), 2u);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(FilesUnder(home).keys(),
              (QStringList{"pics/again.jpg", "pics/old-3.jpg", "pics/users-own.jpg"}));
    EXPECT_EQ(log.Matching("quillbeam.retention", "deleted uploaded image").size(), 2);
    EXPECT_TRUE(log.Matching("quillbeam.ftp").isEmpty()) << log.All().toStdString();
    // Forgotten once gone, and not looked at again within the hour.
    EXPECT_FALSE(retention.DueRemoteDeletes({.keepRemoteDays = 7}, target));
    clock.Advance(5 * kDay); // the name sent anew is due now too
    EXPECT_EQ(RunDue(target).gone.size(), 1u);
    EXPECT_EQ(FilesUnder(home + "/pics").keys(), (QStringList{"old-3.jpg", "users-own.jpg"}));
}

TEST_F(FtpRemoteDeletes, AServerThatRefusesIsLoggedOnceAndTriedAgainLater) {
    FtpServerProcess::Options refusing;
    refusing.deleteReply = "550 Deleting is not allowed here.";
    StartServer(refusing);
    Upload(target, "pics", {"a.jpg", "b.jpg"});
    clock.Advance(8 * kDay);
    test::LogCapture log;
    for (int hour = 0; hour < 3; ++hour) {
        const auto outcome = RunDue(target);
        EXPECT_EQ(outcome.failed, 2) << hour;
        EXPECT_TRUE(outcome.failure.contains("Deleting is not allowed"))
            << outcome.failure.toStdString();
        // A full interval has to pass before the next round looks again. Three rounds then give
        // three DELE commands for a.jpg but a single log line.
        clock.Advance(retention::CameraRetention::kRemoteInterval);
    }
    EXPECT_EQ(log.Matching("quillbeam.retention", "could not be deleted").size(), 1)
        << log.All().toStdString();
    EXPECT_EQ(FilesUnder(home).size(), 2);
    EXPECT_EQ(server.CountInLog("DELE a.jpg"), 3);
}

// The same host with another port counts as another server, so its login is not used for these
// names. A limit of 0 days turns the deletion off, however old the names are.
TEST_F(FtpRemoteDeletes, NamesOnAnotherServerWaitForItsLogin) {
    StartServer();
    Upload(target, "pics", {"a.jpg"});
    clock.Advance(8 * kDay);
    ftp::Target elsewhere = target;
    elsewhere.server = "ftp://127.0.0.1:1";
    EXPECT_FALSE(retention.DueRemoteDeletes({.keepRemoteDays = 7}, elsewhere));
    EXPECT_FALSE(retention.DueRemoteDeletes({.keepRemoteDays = 0}, target));
    EXPECT_EQ(FilesUnder(home).size(), 1);
}

class SftpRemoteDeletes : public RemoteDeletes {
protected:
    void SetUp() override {
        // The base must run first, as it checks the temporary folder and writes the picture to
        // upload.
        RemoteDeletes::SetUp();
        if (const QString why = SshdProcess::WhyNotPossible(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        const QString failed = sshd.Start(kPassword);
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        const QString knownHosts = dir.filePath("known_hosts");
        ASSERT_FALSE(test::WriteFile(knownHosts, sshd.KnownHostsLine().toUtf8()).isEmpty());
        // The path is captured by value because the opener is used long after SetUp has returned.
        // The file holds the test server's key line, against which the session can check the host.
        opener = [knownHosts](const QString& agent, const std::atomic<bool>* cancel) {
            return ftp::Session::Open(agent, ftp::Timeouts{}, cancel, ftp::Trust{{}, knownHosts});
        };
    }
    SshdProcess sshd;
};

// The first two are 8 days old when the run starts; c.jpg was sent at that same moment and stays.
TEST_F(SftpRemoteDeletes, OldNamesAreRemovedAndTheRestStay) {
    const ftp::Target target{QStringLiteral("sftp://127.0.0.1:%1").arg(sshd.Port()), "cams/door",
                             SshdProcess::kUser, kPassword};
    Upload(target, "cams/door", {"a.jpg", "b.jpg"});
    clock.Advance(8 * kDay);
    Upload(target, "cams/door", {"c.jpg"});
    const auto outcome = RunDue(target);
    EXPECT_EQ(outcome.gone.size(), 2u);
    EXPECT_EQ(outcome.failed, 0) << outcome.failure.toStdString();
    EXPECT_EQ(FilesUnder(sshd.Home()).keys(), QStringList{"cams/door/c.jpg"});
}

} // namespace
} // namespace qb::capture
