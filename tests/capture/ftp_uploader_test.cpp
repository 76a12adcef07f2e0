/*
 * Sends small files with FtpUploader to a real FTP server process on loopback port 21, then checks
 * the files in the server's home, the reported outcomes and the log. The fixture starts the
 * server, writes a local picture and records what the uploader's finished signal delivers. Its
 * Upload starts a job and waits until the uploader is no longer busy, so files and outcomes can be
 * compared right after it. Tests about threads, refusal and cancelling build their own uploader
 * around a session opener that can wait or take notes before it opens the real session.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "capture/ftp_uploader.h"
#include "capture/upload_threads.h"
#include "tests/support/ftp_server_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

namespace qb::capture {
namespace {

using test::FilesUnder;
using test::FtpServerProcess;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;
using ::testing::Not;

const QString kUser = QStringLiteral("camera");
const QString kPassword = QStringLiteral("s3cr3t-Pa55");
// Neither password contains the other, so TearDown's two searches are independent: a message that
// repeats what was typed is found as well as one that tells the right password.
const QString kWrongPassword = QStringLiteral("wrong-Pa55word");

// Counts the entries of /proc/self/fd, one for each open descriptor of this process. QDir::System
// keeps sockets, pipes and devices in the list. Reading the folder needs a descriptor too, so
// compare two results with each other rather than with a fixed number.
int OpenFileDescriptors() {
    return int(QDir("/proc/self/fd")
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

using Result = UploadOutcome::Result;

// Matches on the result alone, which leaves the message free for a test to check separately.
auto Ended(Result result) {
    return Field(&UploadOutcome::result, result);
}

class FtpUpload : public ::testing::Test {
protected:
    // The folders are made before the server starts because it is given home as its root. Only an
    // unavailable port skips the test; any other start that is not Ready fails it.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        home = dir.filePath("home");
        ASSERT_TRUE(QDir().mkpath(home + "/sub"));
        ASSERT_TRUE(QDir().mkpath(home + "/my dir #1 100%"));
        const auto started = server.Start(ServerOptions());
        if (started == FtpServerProcess::StartResult::PortUnavailable)
            GTEST_SKIP() << "the upload always goes to port 21, which this test cannot use: "
                         << server.ErrorText().toStdString();
        ASSERT_EQ(started, FtpServerProcess::StartResult::Ready)
            << server.ErrorText().toStdString();
        // The length is given because the content holds a zero byte, at which a plain C string
        // would end. The line ends in both orders would show a transfer that treats the file as
        // text: 6 bytes, 12 of text and 4 more make 22.
        frame =
            WriteLocal("frame.jpg", QByteArray("\xff\xd8\r\n\x00\x1a jpeg bytes \n\r\xff\xd9", 22));
        Record(uploader);
    }

    // gtest runs this after a failed or skipped test as well. Only outcomes that came through
    // Record are searched.
    void TearDown() override {
        // Whatever happened, nothing stays open and no outcome tells the password.
        EXPECT_FALSE(uploader.Busy());
        for (const UploadOutcome& outcome : outcomes) {
            SCOPED_TRACE(outcome.message.toStdString());
            EXPECT_FALSE(outcome.message.contains(kPassword));
            EXPECT_FALSE(outcome.message.contains(kWrongPassword));
        }
    }

    // The connection has no context object, so Qt calls the lambda directly in the thread that
    // emits the signal.
    void Record(FtpUploader& watched) {
        QObject::connect(&watched, &FtpUploader::uploadFinished,
                         [this](const UploadOutcome& outcome) { outcomes.push_back(outcome); });
    }

    // The login matches what Upload sends by default. A test that needs a server with other
    // behaviour starts from these options and changes single fields.
    FtpServerProcess::Options ServerOptions() const {
        FtpServerProcess::Options options;
        options.user = kUser;
        options.password = kPassword;
        options.home = home;
        options.port = 21;
        // Another test run may hold the port for a moment.
        options.waitForPort = std::chrono::seconds(10);
        return options;
    }

    // Uses EXPECT because the ASSERT macros need a function that returns void; after a failure the
    // caller still gets the empty path.
    QString WriteLocal(const QString& name, const QByteArray& content) {
        const QString path = test::WriteFile(dir.filePath(name), content);
        EXPECT_FALSE(path.isEmpty());
        return path;
    }

    // Starts the upload as the button does and waits until it has ended.
    void Upload(const QString& localPath, const QString& remoteName,
                const QString& server = "127.0.0.1", const QString& folder = "sub",
                const QString& password = kPassword) {
        // The start result is not looked at. A job that is refused leaves the uploader idle, so
        // the wait below ends at once and the test sees no outcome.
        uploader.FtpUpload(UploadJob{localPath, remoteName, {server, folder, kUser, password}});
        ASSERT_TRUE(test::WaitUntil([&] { return !uploader.Busy(); }, 30000));
    }

    QByteArray FrameBytes() const {
        QFile file(frame);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    // Members are destroyed from the bottom up: the uploader goes before the server it talks to,
    // and the temporary folder goes last.
    QTemporaryDir dir;
    QString home;
    QString frame;
    FtpServerProcess server;
    FtpUploader uploader;
    std::vector<UploadOutcome> outcomes;
};

// Characters with a meaning in a URL must reach the server as they are. For example "%41.jpg" must
// not turn into "A.jpg", and the "#" and "?" in a name must not cut it short. The folder "/sub"
// ends up in the same place as "sub".
TEST_F(FtpUpload, TheFileLandsUnderItsNameInTheFolder) {
    const struct {
        const char* folder;
        const char* remoteName;
        const char* landsAs;
    } cases[] = {
        {"sub", "cam1.jpg", "sub/cam1.jpg"},
        {"", "login folder.jpg", "login folder.jpg"},
        {"my dir #1 100%", "a b#c%d?.jpg", "my dir #1 100%/a b#c%d?.jpg"},
        {"/sub", "%41.jpg", "sub/%41.jpg"},
    };
    QMap<QString, QByteArray> expected;
    for (const auto& c : cases) {
        Upload(frame, QString::fromUtf8(c.remoteName), "127.0.0.1", QString::fromUtf8(c.folder));
        expected.insert(QString::fromUtf8(c.landsAs), FrameBytes());
    }
    // Comparing the whole map also catches a file that landed in a wrong place or under an
    // additional name. It proves that the uploads took place, which Each alone does not, since it
    // holds for an empty list.
    EXPECT_EQ(FilesUnder(home), expected);
    EXPECT_THAT(outcomes, Each(Ended(Result::Uploaded)));
}

TEST_F(FtpUpload, AFolderThatCannotBeEnteredUploadsNothingAndLogsWhy) {
    // A file has the folder's name, so it cannot be made either.
    ASSERT_FALSE(test::WriteFile(home + "/no such folder", "a file").isEmpty());
    test::LogCapture log;
    Upload(frame, "frame.jpg", "127.0.0.1", "no such folder");
    // The blocking file is the only one there, so the picture was not put into the login folder
    // instead.
    EXPECT_EQ(FilesUnder(home).keys(), QStringList{"no such folder"});
    EXPECT_THAT(outcomes, ElementsAre(Ended(Result::FolderFailed)));
    const QStringList lines = log.Matching("quillbeam.capture", "no such folder");
    ASSERT_EQ(lines.size(), 1) << log.All().toStdString();
    EXPECT_TRUE(lines[0].contains("frame.jpg") && lines[0].contains("127.0.0.1"));
    EXPECT_FALSE(log.All().contains(kPassword)) << "no password in any line";
}

// The local file is missed only at the send step, so the result is SendFailed and not a login or
// folder failure. The empty home shows that no empty file was left under the remote name either.
TEST_F(FtpUpload, AMissingLocalFileFailsTheSend) {
    Upload(dir.filePath("never-saved.jpg"), "frame.jpg");
    ASSERT_THAT(outcomes, ElementsAre(Ended(Result::SendFailed)));
    EXPECT_FALSE(outcomes[0].message.isEmpty());
    EXPECT_THAT(FilesUnder(home), IsEmpty());
}

TEST_F(FtpUpload, ConnectionAndLoginFailuresFailTheLogin) {
    const struct {
        const char* server;
        const QString& password;
    } cases[] = {
        {"127.0.0.1", kWrongPassword},   {"nonexistent.invalid", kPassword},
        {"http://127.0.0.1", kPassword}, {"ftp://camera@127.0.0.1", kPassword},
        {"127.0.0.1:21", kPassword},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        // Cleared for each case because ElementsAre below wants exactly one outcome.
        outcomes.clear();
        Upload(frame, "frame.jpg", QString::fromUtf8(c.server), "sub", c.password);
        ASSERT_THAT(outcomes, ElementsAre(Ended(Result::LoginFailed)));
        EXPECT_FALSE(outcomes[0].message.isEmpty());
        EXPECT_FALSE(uploader.Busy());
    }
    EXPECT_THAT(FilesUnder(home), IsEmpty());
}

TEST_F(FtpUpload, NoServerListeningFailsTheLogin) {
    server.Stop();
    // Some other server on the port could answer the login, and the result would then say nothing
    // about a refused connection.
    if (test::IsListening("127.0.0.1", 21))
        GTEST_SKIP() << "another server took port 21 after ours stopped";
    Upload(frame, "frame.jpg");
    ASSERT_THAT(outcomes, ElementsAre(Ended(Result::LoginFailed)));
    EXPECT_FALSE(outcomes[0].message.isEmpty());
}

// Servers that lie: the outcome says what happened, and the file went nowhere.
TEST_F(FtpUpload, AHostileServerFailsTheSendWithItsReason) {
    const struct {
        const char* what;
        QString dataFrom;
        QString storeReply;
        QString shows;
    } cases[] = {
        {"data connection from another host",
         "127.0.0.2",
         {},
         "The data connection came from 127.0.0.2, not from the server at 127.0.0.1"},
        {"refused at STOR",
         {},
         "553 Could not create file: name refused by policy.",
         "553 Could not create file: name refused by policy."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServerProcess::Options options = ServerOptions();
        options.dataFrom = c.dataFrom;
        options.storeReply = c.storeReply;
        // SetUp has already started this server, so Start has to replace the running one on the
        // same port with one that has the case's options.
        ASSERT_EQ(server.Start(options), FtpServerProcess::StartResult::Ready)
            << server.ErrorText().toStdString();
        outcomes.clear();
        Upload(frame, "frame.jpg");
        ASSERT_THAT(outcomes, ElementsAre(Ended(Result::SendFailed)));
        EXPECT_TRUE(outcomes[0].message.contains(c.shows)) << outcomes[0].message.toStdString();
        // A file of no length is accepted, since a server may create the name before the data
        // connection fails. What counts is that no picture bytes arrived.
        for (const QByteArray& content : FilesUnder(home))
            EXPECT_TRUE(content.isEmpty());
    }
}

// Such a job is dropped without even a failed outcome, and the session count of 0 in the server's
// log shows that no connection was tried.
TEST_F(FtpUpload, AnEmptyRemoteNameOrServerDoesNothing) {
    Upload(frame, "", "127.0.0.1");
    Upload(frame, "frame.jpg", "");
    Upload(QString(), QString(), QString(), QString());
    EXPECT_THAT(outcomes, IsEmpty());
    EXPECT_THAT(FilesUnder(home), IsEmpty());
    EXPECT_EQ(server.CountInLog("FTP session opened"), 0);
}

TEST_F(FtpUpload, RunsOffTheCallersThread) {
    const Qt::HANDLE caller = QThread::currentThreadId();
    // Starts as the caller's own thread, so the comparison at the end also fails if the opener is
    // not called at all.
    Qt::HANDLE ranOn = caller;
    FtpUploader watched([&](const QString& agent, const std::atomic<bool>* cancel) {
        ranOn = QThread::currentThreadId();
        return ftp::Session::Open(agent, ftp::Timeouts{}, cancel);
    });
    EXPECT_EQ(
        watched.FtpUpload(UploadJob{frame, "frame.jpg", {"127.0.0.1", "sub", kUser, kPassword}}),
        FtpUploader::Start::Started);
    EXPECT_TRUE(watched.Busy()) << "the call returns while the upload runs";
    ASSERT_TRUE(test::WaitUntil([&] { return !watched.Busy(); }, 30000));
    EXPECT_NE(ranOn, caller);
    EXPECT_EQ(FilesUnder(home), (QMap<QString, QByteArray>{{"sub/frame.jpg", FrameBytes()}}));
}

// An upload still running when another is asked for: nothing starts, and the
// caller is told why (the log says so too).
TEST_F(FtpUpload, ACallWhileAnUploadRunsIsRefused) {
    std::atomic<bool> release{false};
    FtpUploader held([&](const QString& agent, const std::atomic<bool>* cancel) {
        // Ends on cancel too: destroying the uploader cancels a running upload, and a test that
        // stops early would not set release.
        while (!release && !*cancel)
            QThread::msleep(5);
        return ftp::Session::Open(agent, ftp::Timeouts{}, cancel);
    });
    const UploadJob job{frame, "frame.jpg", {"127.0.0.1", "sub", kUser, kPassword}};
    ASSERT_EQ(held.FtpUpload(job), FtpUploader::Start::Started);
    // Capturing begins after the first call, so the one line counted belongs to the refused call.
    test::LogCapture log;
    EXPECT_EQ(held.FtpUpload(job), FtpUploader::Start::Busy);
    EXPECT_EQ(log.Matching("quillbeam.capture", "still running").size(), 1);
    release = true;
    ASSERT_TRUE(test::WaitUntil([&] { return !held.Busy(); }, 30000));
    EXPECT_EQ(FilesUnder(home).size(), 1) << "the first upload went through";
}

// Closing a camera whose upload hangs on the network: the uploader goes at
// once, its thread is cancelled and ends on its own later; nothing lands.
TEST_F(FtpUpload, DestroyingTheUploaderCancelsARunningUploadWithoutWaitingForIt) {
    // Declared outside the inner block, like sawCancel, because the cancelled thread still uses
    // both after the uploader is gone. The wait for Running() to reach 0 must therefore come
    // before the test returns.
    UploadThreads leftovers;
    std::atomic<bool> sawCancel{false};
    {
        FtpUploader doomed(
            [&](const QString& agent, const std::atomic<bool>* cancel) {
                while (!*cancel)
                    QThread::msleep(5); // a step that waits on the network
                sawCancel = true;
                // Keeps the thread alive well past the uploader's destructor, so that Running()
                // can still be seen at 1.
                QThread::msleep(300); // and takes a while to notice
                return ftp::Session::Open(agent, ftp::Timeouts{}, cancel);
            },
            nullptr, &leftovers);
        ASSERT_EQ(
            doomed.FtpUpload(UploadJob{frame, "frame.jpg", {"127.0.0.1", "sub", kUser, kPassword}}),
            FtpUploader::Start::Started);
    }
    EXPECT_EQ(leftovers.Running(), 1u) << "handed over, not waited for";
    ASSERT_TRUE(test::WaitUntil([&] { return leftovers.Running() == 0; }, 10000));
    EXPECT_TRUE(sawCancel);
    EXPECT_THAT(FilesUnder(home), IsEmpty());
}

TEST_F(FtpUpload, ManyUploadsInARowLeaveNoFileDescriptorBehind) {
    Upload(frame, "warm-up.jpg"); // the client library's one-time set-up
    // Taken after the warm-up, so descriptors the library keeps for good are in both counts.
    const int before = OpenFileDescriptors();
    // The names repeat, frame-0 to frame-4, so later uploads overwrite earlier ones: 5 names and
    // the warm-up make 6 files, while 200 uploads and the warm-up make 201 sessions, one for each
    // upload.
    for (int i = 0; i < 200; ++i)
        Upload(frame, QStringLiteral("frame-%1.jpg").arg(i % 5));
    EXPECT_EQ(OpenFileDescriptors(), before);
    EXPECT_THAT(outcomes, Each(Ended(Result::Uploaded)));
    EXPECT_EQ(FilesUnder(home).size(), 6);
    EXPECT_EQ(server.CountInLog("FTP session opened"), 201);
}

// Uses no fixture and so needs neither a server nor port 21. The local file does not exist, yet
// the result is NoSession and not SendFailed: the session is asked for first, and without one the
// upload ends there.
TEST(FtpUploadSession, ASessionThatCannotBeMadeEndsBeforeAnyConnection) {
    QStringList agentNames;
    FtpUploader uploader([&](const QString& agentName, const std::atomic<bool>*) {
        agentNames << agentName;
        return std::unique_ptr<ftp::Session>();
    });
    std::vector<UploadOutcome> outcomes;
    QObject::connect(&uploader, &FtpUploader::uploadFinished,
                     [&](const UploadOutcome& outcome) { outcomes.push_back(outcome); });
    uploader.FtpUpload(UploadJob{"/nonexistent/frame.jpg", "frame.jpg", {"127.0.0.1", "", "", ""}});
    ASSERT_TRUE(test::WaitUntil([&] { return !uploader.Busy(); }));
    EXPECT_EQ(agentNames, QStringList{"_TarnwickOstra"});
    ASSERT_THAT(outcomes, ElementsAre(Ended(Result::NoSession)));
    EXPECT_EQ(outcomes[0].message, "_TarnwickOstra");
}

} // namespace
} // namespace qb::capture
