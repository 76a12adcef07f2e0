/*
 * Sends a small file through FtpUploader to an FTP server process on port 21 of the loopback
 * address, then checks which files lie in the server's home folder, which message boxes were shown
 * and what was logged. The fixture starts a server for each test and lends one scripted prompter
 * and one owner widget to the uploaders. Transfers run on another thread, so a test starts one and
 * waits for busy() to turn false before it looks at files, boxes or variables set by the upload.
 * The last test stands outside the fixture and needs no server, because its session opener returns
 * nothing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include "capture/ftp_uploader.h"
#include "platform/dialogs/prompter.h"
#include "tests/support/ftp_server_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

namespace qb::capture {
namespace {

using dialogs::MessageIcon;
using dialogs::ScriptedPrompter;
using dialogs::ShownMessage;
using test::FilesUnder;
using test::FtpServerProcess;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;
using ::testing::Not;

const QString kUser = QStringLiteral("camera");
const QString kPassword = QStringLiteral("s3cr3t-Pa55");
const QString kWrongPassword = QStringLiteral("wrong-Pa55word");

// Reads Linux's /proc. Links to sockets and pipes have no file behind them, so QDir lists them
// only with the System filter. The listing itself holds a descriptor open, but it does so in each
// count, so two counts can still be compared.
int OpenFileDescriptors() {
    return int(QDir("/proc/self/fd")
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

// Matches a box by its exact caption alone, so a leading space counts: " Send Error" and "Error"
// are different boxes.
auto Box(const char* caption) {
    return Field(&ShownMessage::caption, QString::fromUtf8(caption));
}

class FtpUpload : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        home = dir.filePath("home");
        ASSERT_TRUE(QDir().mkpath(home + "/sub"));
        // Space, # and % have a meaning in URLs or need escaping there, so this folder is reached
        // only if its name is encoded properly.
        ASSERT_TRUE(QDir().mkpath(home + "/my dir #1 100%"));
        const auto started = server.start(ServerOptions());
        // A port that cannot be had skips the test, while a server that fails for another reason
        // fails it. Both leave SetUp before the frame is written; the test body is then not run,
        // but TearDown is.
        if (started == FtpServerProcess::Start::PortUnavailable)
            GTEST_SKIP() << "the upload always goes to port 21, which this test cannot use: "
                         << server.errorText().toStdString();
        ASSERT_EQ(started, FtpServerProcess::Start::Ready) << server.errorText().toStdString();
        // The length is given because the bytes include a NUL, at which a plain C string would
        // end. The mixed CR and LF bytes would change in a text-mode transfer.
        frame =
            WriteLocal("frame.jpg", QByteArray("\xff\xd8\r\n\x00\x1a jpeg bytes \n\r\xff\xd9", 22));
    }

    // The prompter is shared, so boxes from uploaders that a test makes for itself are checked
    // here too. A test that clears the messages between its cases leaves only the last case's
    // boxes for this loop.
    void TearDown() override {
        // Whatever happened, nothing stays open and every box is the owner's
        // information box that keeps the password to itself.
        EXPECT_FALSE(uploader.busy());
        for (const ShownMessage& shown : prompter.messages) {
            SCOPED_TRACE(shown.caption.toStdString());
            EXPECT_EQ(shown.icon, MessageIcon::Information);
            EXPECT_EQ(shown.owner, &owner);
            EXPECT_FALSE(shown.text.contains(kPassword));
            EXPECT_FALSE(shown.text.contains(kWrongPassword));
        }
    }

    // Returns a fresh copy each time, so a test can change single options and start the server
    // again with them.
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

    QString WriteLocal(const QString& name, const QByteArray& content) {
        const QString path = test::WriteFile(dir.filePath(name), content);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_FALSE(path.isEmpty());
        return path;
    }

    // Starts the upload as the button does and waits until it has ended.
    void Upload(const QString& localPath, const QString& remoteName,
                const QString& server = "127.0.0.1", const QString& folder = "sub",
                const QString& password = kPassword) {
        uploader.FtpUpload(UploadJob{localPath, remoteName, {server, folder, kUser, password}},
                           FtpUploader::WhenBusy::ShowDuplicateBox);
        // A timeout here returns from this helper only; the calling test is marked as failed but
        // runs on to its own checks.
        ASSERT_TRUE(test::WaitUntil([&] { return !uploader.busy(); }, 30000));
    }

    QByteArray FrameBytes() const {
        QFile file(frame);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    // Members are destroyed in reverse order: the uploader goes before the owner and prompter it
    // was given, and the server before the temporary folder that holds its home.
    QTemporaryDir dir;
    QString home;
    QString frame;
    FtpServerProcess server;
    ScriptedPrompter prompter;
    QWidget owner;
    FtpUploader uploader{prompter, &owner};
};

TEST_F(FtpUpload, TheFileLandsUnderItsNameInTheFolderWithoutABox) {
    // An unescaped # or ? would cut the name short in a URL, and "%41.jpg" must not be decoded to
    // "A.jpg". An empty folder means the login folder, and "/sub" ends in the same place as "sub".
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
    // Compares the whole tree once after all cases, so a stray or half-named file left by an
    // earlier upload fails the test as well.
    EXPECT_EQ(FilesUnder(home), expected);
    EXPECT_THAT(prompter.messages, IsEmpty());
}

TEST_F(FtpUpload, AFolderThatCannotBeEnteredUploadsNothingShowsNoBoxButLogsWhy) {
    // A file has the folder's name, so it cannot be made either.
    ASSERT_FALSE(test::WriteFile(home + "/no such folder", "a file").isEmpty());
    // Has to exist before the upload starts in order to catch its lines.
    test::LogCapture log;
    Upload(frame, "frame.jpg", "127.0.0.1", "no such folder");
    EXPECT_EQ(FilesUnder(home).keys(), QStringList{"no such folder"});
    EXPECT_THAT(prompter.messages, IsEmpty());
    const QStringList lines = log.Matching("quillbeam.capture", "no such folder");
    // Fatal, because the next check indexes the first line.
    ASSERT_EQ(lines.size(), 1) << log.All().toStdString();
    EXPECT_TRUE(lines[0].contains("frame.jpg") && lines[0].contains("127.0.0.1"));
    EXPECT_FALSE(log.All().contains(kPassword)) << "no password in any line";
}

TEST_F(FtpUpload, AMissingLocalFileShowsTheSendErrorBox) {
    Upload(dir.filePath("never-saved.jpg"), "frame.jpg");
    ASSERT_THAT(prompter.messages, ElementsAre(Box(" Send Error")));
    EXPECT_FALSE(prompter.messages[0].text.isEmpty());
    EXPECT_THAT(FilesUnder(home), IsEmpty());
}

TEST_F(FtpUpload, ConnectionAndLoginFailuresShowTheErrorBox) {
    // The server field takes a bare host: a scheme, a user or a port in it ends in the same box as
    // a wrong password. Names under .invalid are reserved and never resolve.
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
        // The prompter collects boxes over all cases and ElementsAre matches the complete list, so
        // each case has to start from an empty one.
        prompter.messages.clear();
        Upload(frame, "frame.jpg", QString::fromUtf8(c.server), "sub", c.password);
        ASSERT_THAT(prompter.messages, ElementsAre(Box("Error")));
        EXPECT_FALSE(prompter.messages[0].text.isEmpty());
        EXPECT_FALSE(uploader.busy());
    }
    EXPECT_THAT(FilesUnder(home), IsEmpty());
}

TEST_F(FtpUpload, NoServerListeningShowsTheErrorBox) {
    server.stop();
    // Without this check the upload could reach some other program's server, and the result would
    // say nothing about a closed port.
    if (test::IsListening("127.0.0.1", 21))
        GTEST_SKIP() << "another server took port 21 after ours stopped";
    Upload(frame, "frame.jpg");
    ASSERT_THAT(prompter.messages, ElementsAre(Box("Error")));
    EXPECT_FALSE(prompter.messages[0].text.isEmpty());
}

// Servers that lie: the box says what happened, and the file went nowhere.
TEST_F(FtpUpload, AHostileServerEndsInTheSendErrorBoxWithItsReason) {
    // Each row sets one option and leaves the other null, so only one thing goes wrong at a time.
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
        // SetUp has already started this server; each row starts it again with its own options.
        ASSERT_EQ(server.start(options), FtpServerProcess::Start::Ready)
            << server.errorText().toStdString();
        prompter.messages.clear();
        Upload(frame, "frame.jpg");
        ASSERT_THAT(prompter.messages, ElementsAre(Box(" Send Error")));
        EXPECT_TRUE(prompter.messages[0].text.contains(c.shows))
            << prompter.messages[0].text.toStdString();
        // A file may have been created under the name before the transfer failed, so empty files
        // are accepted, but no byte of the frame may arrive.
        for (const QByteArray& content : FilesUnder(home))
            EXPECT_TRUE(content.isEmpty());
    }
}

TEST_F(FtpUpload, AnEmptyRemoteNameOrServerDoesNothing) {
    Upload(frame, "", "127.0.0.1");
    Upload(frame, "frame.jpg", "");
    // Null strings have to behave like empty ones, here for all four values at once.
    Upload(QString(), QString(), QString(), QString());
    EXPECT_THAT(prompter.messages, IsEmpty());
    EXPECT_THAT(FilesUnder(home), IsEmpty());
    // The server's own log shows that no connection got as far as a session, which the absence of
    // files alone would not prove.
    EXPECT_EQ(server.countInLog("FTP session opened"), 0);
}

TEST_F(FtpUpload, RunsOffTheCallersThread) {
    const Qt::HANDLE caller = QThread::currentThreadId();
    // Starts as the caller's own thread, so the final comparison also fails if the opener is never
    // called.
    Qt::HANDLE ranOn = caller;
    FtpUploader watched(prompter, &owner,
                        [&](const QString& agent, const std::atomic<bool>* cancel) {
                            ranOn = QThread::currentThreadId();
                            return ftp::Session::Open(agent, ftp::Timeouts{}, cancel);
                        });
    EXPECT_TRUE(
        watched.FtpUpload(UploadJob{frame, "frame.jpg", {"127.0.0.1", "sub", kUser, kPassword}},
                          FtpUploader::WhenBusy::ShowDuplicateBox));
    EXPECT_TRUE(watched.busy()) << "the call returns while the upload runs";
    ASSERT_TRUE(test::WaitUntil([&] { return !watched.busy(); }, 30000));
    EXPECT_NE(ranOn, caller);
    EXPECT_EQ(FilesUnder(home), (QMap<QString, QByteArray>{{"sub/frame.jpg", FrameBytes()}}));
}

// An upload still running when another is asked for: the button is told, the
// schedule is not (it logs, and its next save sends the newest image).
TEST_F(FtpUpload, ACallWhileAnUploadRunsIsRefused) {
    // Written by the test and read on the upload's thread, hence atomic. It is declared before the
    // uploader so that it outlives the thread reading it.
    std::atomic<bool> release{false};
    FtpUploader held(prompter, &owner, [&](const QString& agent, const std::atomic<bool>* cancel) {
        // Also watches the cancel flag: if an assertion leaves the test early, the uploader's
        // destructor can still end this loop.
        while (!release && !*cancel)
            QThread::msleep(5);
        return ftp::Session::Open(agent, ftp::Timeouts{}, cancel);
    });
    const UploadJob job{frame, "frame.jpg", {"127.0.0.1", "sub", kUser, kPassword}};
    ASSERT_TRUE(held.FtpUpload(job, FtpUploader::WhenBusy::ShowDuplicateBox));
    test::LogCapture log;
    EXPECT_FALSE(held.FtpUpload(job, FtpUploader::WhenBusy::Skip));
    // Has to come before the second refused call, which does show a box.
    EXPECT_THAT(prompter.messages, IsEmpty());
    EXPECT_EQ(log.Matching("quillbeam.capture", "still running").size(), 1);
    EXPECT_FALSE(held.FtpUpload(job, FtpUploader::WhenBusy::ShowDuplicateBox));
    ASSERT_THAT(prompter.messages, ElementsAre(Box(" Duplicate")));
    EXPECT_EQ(prompter.messages[0].text, "Previus connection running");
    release = true;
    ASSERT_TRUE(test::WaitUntil([&] { return !held.busy(); }, 30000));
    EXPECT_EQ(FilesUnder(home).size(), 1) << "the first upload went through";
}

// While the camera's error box is open uploads go on; another failure is
// logged rather than boxed.
TEST_F(FtpUpload, OneErrorBoxAtATimeAndUploadsGoOnWhileItIsOpen) {
    test::LogCapture log;
    int boxesOpenAtOnce = 0;
    int open = 0;
    // Runs while the box is open. The inner uploads wait for busy() to turn false, so an uploader
    // that stayed busy until its box closed would time out here. If the second failure opened a
    // box too, this callback would be entered again and the highest count would be 2.
    prompter.whileMessageOpen = [&](const ShownMessage&) {
        boxesOpenAtOnce = std::max(boxesOpenAtOnce, ++open);
        EXPECT_TRUE(uploader.boxOpen());
        Upload(frame, "frame.jpg", "127.0.0.1", "sub", kWrongPassword); // fails again
        Upload(frame, "during.jpg");                                    // goes through
        --open;
    };
    Upload(frame, "frame.jpg", "127.0.0.1", "sub", kWrongPassword);
    EXPECT_THAT(prompter.messages, ElementsAre(Box("Error")));
    EXPECT_EQ(boxesOpenAtOnce, 1);
    // Both failed logins are logged, the outer and the inner one, although only the first gets a
    // box.
    EXPECT_EQ(log.Matching("quillbeam.capture", "cannot log in").size(), 2);
    EXPECT_EQ(log.Matching("quillbeam.capture", "box is still open").size(), 1);
    EXPECT_EQ(FilesUnder(home), (QMap<QString, QByteArray>{{"sub/during.jpg", FrameBytes()}}));
}

TEST_F(FtpUpload, DestroyingTheUploaderEndsARunningUploadAtOnce) {
    QElapsedTimer timer;
    {
        FtpUploader doomed(prompter, &owner,
                           [&](const QString& agent, const std::atomic<bool>* cancel) {
                               // Ends on cancellation alone, so a destructor that merely waited
                               // for the thread would hang here.
                               while (!*cancel)
                                   QThread::msleep(5); // a step that waits on the network
                               return ftp::Session::Open(agent, ftp::Timeouts{}, cancel);
                           });
        ASSERT_TRUE(
            doomed.FtpUpload(UploadJob{frame, "frame.jpg", {"127.0.0.1", "sub", kUser, kPassword}},
                             FtpUploader::WhenBusy::Skip));
        // Started as the last statement of the block, so the measured time is almost entirely the
        // destructor's.
        timer.start();
    }
    EXPECT_LT(timer.elapsed(), 3000) << "cancelled, not waited for";
    EXPECT_THAT(FilesUnder(home), IsEmpty());
}

TEST_F(FtpUpload, ManyUploadsInARowLeaveNoFileDescriptorBehind) {
    Upload(frame, "warm-up.jpg"); // the client library's one-time set-up
    const int before = OpenFileDescriptors();
    // The names repeat after five, so each is written 40 times. With the warm-up file that makes 6
    // files, and 200 + 1 = 201 sessions.
    for (int i = 0; i < 200; ++i)
        Upload(frame, QStringLiteral("frame-%1.jpg").arg(i % 5));
    EXPECT_EQ(OpenFileDescriptors(), before);
    EXPECT_THAT(prompter.messages, IsEmpty());
    EXPECT_EQ(FilesUnder(home).size(), 6);
    EXPECT_EQ(server.countInLog("FTP session opened"), 201);
}

TEST(FtpUploadSession, ASessionThatCannotBeMadeShowsTheInternetOpenBox) {
    ScriptedPrompter prompter;
    QWidget owner;
    QStringList agentNames;
    FtpUploader uploader(prompter, &owner, [&](const QString& agentName, const std::atomic<bool>*) {
        agentNames << agentName;
        return std::unique_ptr<ftp::Session>();
    });
    // The local file does not exist either, yet the box is about the session: a session that
    // cannot be made is reported first.
    uploader.FtpUpload(UploadJob{"/nonexistent/frame.jpg", "frame.jpg", {"127.0.0.1", "", "", ""}},
                       FtpUploader::WhenBusy::ShowDuplicateBox);
    ASSERT_TRUE(test::WaitUntil([&] { return !uploader.busy(); }));
    // Comparing the whole list also shows that the opener was called exactly once, with no second
    // try.
    EXPECT_EQ(agentNames, QStringList{"_TarnwickOstra"});
    ASSERT_THAT(prompter.messages, ElementsAre(Box("InternetOpen")));
    EXPECT_EQ(prompter.messages[0].text, "_TarnwickOstra");
    EXPECT_EQ(prompter.messages[0].icon, MessageIcon::Information);
    EXPECT_FALSE(uploader.busy());
}

} // namespace
} // namespace qb::capture
