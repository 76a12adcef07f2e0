// A camera's session as its activity log and its live view tell it: a real
// camera that wants a login, a real FTP server that wants a password.
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/logging/activity_log.h"
#include "platform/mediaview/frame_view.h"
#include "tests/support/camera_pair_fixture.h"
#include "tests/support/ftp_server_process.h"
#include "tests/support/testcam_process.h"
#include "windows/camera_panel_ids.h"

namespace qb::app {
namespace {

using namespace windows;

// The four passwords differ from each other and from the user names. The log does contain the name
// "viewer", so a password found there cannot be mistaken for it.
const QString kCameraUser = QStringLiteral("viewer");
const QString kCameraPassword = QStringLiteral("Cam-Pa55-q7");
const QString kWrongCameraPassword = QStringLiteral("Cam-Wrong-z9");
const QString kFtpUser = QStringLiteral("camuser");
const QString kFtpPassword = QStringLiteral("Ftp-Pa55-k3");
const QString kWrongFtpPassword = QStringLiteral("Ftp-Wrong-m1");

// A file that cannot be opened reads as empty text, so a missing log shows up as a failed
// expectation in the test.
QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Joins a test camera that asks for a login, an FTP server and the camera's windows, with the log
// already taking messages. A test calls OpenAndLogIn before Upload, because Upload waits on a
// count that OpenAndLogIn connects.
class ActivityLogSession : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler was installed while the members were constructed. Without it no message
        // would reach the log and the expectations below would say nothing.
        ASSERT_TRUE(takesLines);
        // The tests enter "up" as the FTP folder in the panel, so it has to exist below the
        // server's home.
        ASSERT_TRUE(QDir(serverHome.path()).mkdir("up"));
        test::FtpServerProcess::Options options;
        options.user = kFtpUser;
        options.password = kFtpPassword;
        options.home = serverHome.path();
        options.port = 21;
        options.waitForPort = std::chrono::seconds(10);
        const auto started = server.Start(options);
        // An unavailable port skips the test; any other result than Ready fails it.
        if (started == test::FtpServerProcess::StartResult::PortUnavailable)
            GTEST_SKIP() << "the upload always goes to port 21, which this test cannot use: "
                         << server.ErrorText().toStdString();
        ASSERT_EQ(started, test::FtpServerProcess::StartResult::Ready)
            << server.ErrorText().toStdString();
        ASSERT_TRUE(camera.Start({"--user", kCameraUser, "--password", kCameraPassword}))
            << camera.ErrorText().toStdString();
        // The expected status texts carry 14:02:05 from this clock. The time at the start of a log
        // line is matched by its digits' shape alone.
        pair.clock.Set(QDateTime(QDate(2026, 12, 16), QTime(14, 2, 5)).toSecsSinceEpoch());
    }

    // Opens the camera and logs in at its prompt, first wrongly.
    void OpenAndLogIn() {
        pair.Open(camera.Address());
        ASSERT_TRUE(test::WaitUntil([&] { return pair.LoginPromptOpen(); }, 10000));
        pair.AnswerLogin(kCameraUser, kWrongCameraPassword);
        // The wrong password must bring the prompt back. This refusal is also the source of the
        // "refused the login of viewer" line that the first test looks for.
        ASSERT_TRUE(test::WaitUntil([&] { return pair.LoginPromptOpen(); }, 10000));
        pair.AnswerLogin(kCameraUser, kCameraPassword);
        ASSERT_TRUE(pair.WaitForFrames());
        QObject::connect(pair.camera.get(), &capture::Camera::uploadFinished,
                         [this] { ++uploadsFinished; });
    }

    void Upload() {
        // Read before the click, so an upload that finishes during the click is counted too. A
        // failed upload must also emit the signal, or the wait runs out after 30 seconds.
        const int before = uploadsFinished;
        pair.panel->ClickButton(IDC_FTPLASTSAVED);
        ASSERT_TRUE(test::WaitUntil([&] { return uploadsFinished > before; }, 30000));
    }

    QString LogText() {
        // Flushing first brings lines the log still holds into the file before it is read.
        activityLog.Flush();
        return ReadText(activityLog.Path());
    }

    // The order of these members matters: the log's path lies in state, takesLines calls
    // activityLog in its initializer, and pair comes after both, so it is destroyed while the log
    // still exists.
    QTemporaryDir serverHome, saves, state;
    test::FtpServerProcess server;
    test::TestcamProcess camera;
    // As the application object does: the log takes the program's lines.
    logging::ActivityLog activityLog{state.filePath("quillbeam/quillbeam.log")};
    bool takesLines = activityLog.InstallMessageHandler();
    test::CameraPairFixture pair;
    int uploadsFinished = 0;
};

// The cases share one session and their order counts, because the status keeps the last save and
// the last upload side by side. The refused upload of the third case is therefore still expected
// in the status of the fourth, which only tries a save.
TEST_F(ActivityLogSession, EachSaveUploadAndFailureIsOneLogLineAndTheStatusOverThePicture) {
    OpenAndLogIn();
    // This name hides the fixture's camera process, which is why the port is read through
    // this->camera further down.
    const QString camera = QStringLiteral("camera ") + pair.camera->Name();
    const QString missing = saves.filePath("gone");
    const QString door = saves.filePath("door.jpg");
    pair.panel->SetDlgItemText(IDC_FILENAME, "door");
    pair.panel->SetDlgItemText(IDC_FTPSERVER, "127.0.0.1");
    pair.panel->SetDlgItemText(IDC_FTPFOLDER, "up");
    pair.panel->SetDlgItemText(IDC_FTPUSER, kFtpUser);

    const struct {
        const char* what;
        QString folder;
        QString ftpPassword;
        bool upload;  // else a save
        QString line; // a pattern of the line that follows what the session logged so far
        QString status;
    } cases[] = {
        {"a save", saves.path(), kFtpPassword, false,
         " capture: " + QRegularExpression::escape(camera + ": saved " + door) +
             R"( \(\d+ bytes\) in \d+ ms)",
         "saved 14:02:05 door.jpg"},
        {"an upload", saves.path(), kFtpPassword, true,
         " capture: " + QRegularExpression::escape(camera + ": uploaded door.jpg to 127.0.0.1") +
             R"( as \S*door\.jpg in \d+ ms)",
         "saved 14:02:05 door.jpg   |   uploaded 14:02:05"},
        {"a refused login", saves.path(), kWrongFtpPassword, true,
         " capture warning: " +
             QRegularExpression::escape(camera +
                                        ": upload of door.jpg to 127.0.0.1 failed: cannot log in") +
             ".*530",
         "saved 14:02:05 door.jpg   |   upload failed 14:02:05: cannot log in - "},
        {"a missing save folder", missing, kFtpPassword, false,
         " capture warning: " +
             QRegularExpression::escape(camera + ": not saved: " + missing +
                                        "/door.jpg - the folder " + missing + " does not exist"),
         "not saved 14:02:05: the folder " + missing +
             " does not exist   |   upload failed "
             "14:02:05: cannot log in - "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pair.panel->SetDlgItemText(IDC_SAVEFOLDER, c.folder);
        pair.panel->SetDlgItemText(IDC_FTPPASSWORD, c.ftpPassword);
        // The length of the log before the action; mid(seen) then leaves just the lines this case
        // added, so an earlier case cannot satisfy the pattern.
        const qsizetype seen = LogText().size();
        if (c.upload)
            Upload();
        else
            pair.panel->ClickButton(IDC_SAVECURRENT);
        const QString added = LogText().mid(seen);
        // Anchored to the start of a line. A dot does not match a newline here, so ".*530" has to
        // find the server's reply code on the same line as the failure.
        const QRegularExpression line(R"((^|\n)\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)" + c.line);
        EXPECT_TRUE(line.match(added).hasMatch()) << "new lines:\n" << added.toStdString();
        const QString status = pair.camera->Status().Line();
        // Compares the beginning only, since a refused login ends in "cannot log in - " followed
        // by wording that is not fixed here.
        EXPECT_TRUE(status.startsWith(c.status)) << status.toStdString();
        EXPECT_EQ(pair.view->MediaControl()->FooterText(), status) << "drawn over the picture";
    }
    // Reads the whole log again: the login lines were written before the first case took its
    // starting length.
    const QString log = LogText();
    EXPECT_TRUE(log.contains(" media warning: 127.0.0.1:" + QString::number(this->camera.Port()) +
                             ": the camera refused the login of viewer"))
        << log.toStdString();
    EXPECT_TRUE(log.contains(": logged in as viewer")) << log.toStdString();
    EXPECT_TRUE(log.contains(" ftp warning: ")) << "the failed step, from the FTP layer";
}

// Uses the right and the wrong password for both the camera and the FTP server, with a successful
// and a failed save, so that messages from success and failure are both searched.
TEST_F(ActivityLogSession, NoPasswordIsInTheLogFolderAfterASessionWithBoth) {
    OpenAndLogIn();
    pair.panel->SetDlgItemText(IDC_SAVEFOLDER, saves.path());
    pair.panel->SetDlgItemText(IDC_FTPSERVER, "127.0.0.1");
    pair.panel->SetDlgItemText(IDC_FTPFOLDER, "up");
    pair.panel->SetDlgItemText(IDC_FTPUSER, kFtpUser);
    pair.panel->SetDlgItemText(IDC_FTPPASSWORD, kWrongFtpPassword);
    pair.panel->ClickButton(IDC_SAVECURRENT);
    Upload();
    pair.panel->SetDlgItemText(IDC_FTPPASSWORD, kFtpPassword);
    Upload();
    pair.panel->SetDlgItemText(IDC_SAVEFOLDER, saves.filePath("gone"));
    pair.panel->ClickButton(IDC_SAVECURRENT);
    // The refused upload leaves no file and the second one leaves one, so a count of 1 shows that
    // both outcomes took place.
    ASSERT_EQ(test::FilesUnder(serverHome.filePath("up")).size(), 1) << "one upload went through";
    activityLog.Flush();

    int files = 0;
    // Hidden files and subfolders are included, so a password written beside the log would be
    // found too.
    QDirIterator it(state.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Searches the raw bytes, so the result does not depend on decoding the file as text.
        const QByteArray bytes = file.readAll();
        for (const QString& secret :
             {kCameraPassword, kWrongCameraPassword, kFtpPassword, kWrongFtpPassword})
            EXPECT_FALSE(bytes.contains(secret.toUtf8())) << path.toStdString();
    }
    // Also guards the loop above, which would pass without checking anything if the folder held no
    // file.
    EXPECT_EQ(files, 1);
    // A nearly empty log would hold no password either; this requires that the session was really
    // logged.
    EXPECT_GE(LogText().count('\n'), 6) << LogText().toStdString();
}

} // namespace
} // namespace qb::app
