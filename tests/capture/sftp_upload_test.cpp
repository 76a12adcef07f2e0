#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "capture/ftp_uploader.h"
#include "tests/support/ftp_server_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/sshd_process.h"
#include "tests/support/tcp_recorder.h"
#include "tests/support/upload_outcomes.h"
#include "tests/support/wait_until.h"

// Uploads to sftp:// addresses, against Debian's sshd on a loopback port.
namespace qb::capture {
namespace {

using test::FilesUnder;
using test::SshdProcess;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const QString kPassword = QStringLiteral("sftp-Pa55-w0rd");
const QString kWrongPassword = QStringLiteral("not-the-Pa55word");

using Result = UploadOutcome::Result;
using test::Ended;

// Makes 2000 rounds of 256 + 5 bytes, 522000 in all. Each byte value occurs, and the mixed line
// ends and the 0x1a would show up any conversion of text.
QByteArray BinaryContent() {
    QByteArray bytes;
    for (int round = 0; round < 2000; ++round) {
        for (int value = 0; value < 256; ++value)
            bytes.append(char(value));
        bytes.append("\r\n\n\r\x1a");
    }
    return bytes;
}

class SftpUpload : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString why = SshdProcess::WhyNotPossible(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(dir.isValid());
        const QString failed = sshd.Start(kPassword);
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        content = BinaryContent();
        frame = test::WriteFile(dir.filePath("frame.jpg"), content);
        knownHosts = dir.filePath("known_hosts");
        ASSERT_FALSE(test::WriteFile(knownHosts, sshd.KnownHostsLine().toUtf8()).isEmpty());
    }

    void TearDown() override {
        for (const UploadOutcome& shown : outcomes.all) {
            EXPECT_FALSE(shown.message.contains(kPassword));
            EXPECT_FALSE(shown.message.contains(kWrongPassword));
        }
    }

    QString Address(const QString& folder = {}, quint16 port = 0) const {
        return QStringLiteral("sftp://127.0.0.1:%1%2")
            .arg(port ? port : sshd.Port())
            .arg(folder.isEmpty() ? QString() : u'/' + folder);
    }

    void Upload(const QString& address, const QString& folder,
                const QString& password = kPassword) {
        FtpUploader uploader([this](const QString& agent, const std::atomic<bool>* cancel) {
            return ftp::Session::Open(agent, ftp::Timeouts{}, cancel, ftp::Trust{{}, knownHosts});
        });
        outcomes.Watch(uploader);
        ASSERT_EQ(uploader.FtpUpload(UploadJob{
                      frame, "frame.jpg", {address, folder, SshdProcess::kUser, password}}),
                  FtpUploader::Start::Started);
        ASSERT_TRUE(test::WaitUntil([&] { return !uploader.Busy(); }, 60000));
    }

    QTemporaryDir dir;
    SshdProcess sshd;
    QByteArray content;
    QString frame;
    QString knownHosts;
    test::UploadOutcomes outcomes;
};

TEST_F(SftpUpload, TheFileLandsByteForByteAndNoPasswordCrossesTheWireInClear) {
    test::TcpRecorder wire(sshd.Port());
    ASSERT_TRUE(wire.Listening());
    // The relay is another port: the key is trusted for it as for the server.
    const QString line = sshd.KnownHostsLine();
    const QString relayLine =
        QStringLiteral("[127.0.0.1]:%1").arg(wire.Port()) + line.mid(line.indexOf(u' '));
    ASSERT_FALSE(test::WriteFile(knownHosts, (line + relayLine).toUtf8()).isEmpty());
    const struct {
        QString address;
        const char* folder;
        const char* landsAs;
    } cases[] = {
        {Address({}, wire.Port()), "", "frame.jpg"},
        {Address(), "cams/door", "cams/door/frame.jpg"}, // made as needed
        {Address("from-address"), "", "from-address/frame.jpg"},
        {Address("ignored"), "cams/door", "cams/door/frame.jpg"}, // replaces the older one
        {Address("/" + sshd.Home() + "/abs"), "", "abs/frame.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString() + " + " + c.folder);
        Upload(c.address, QString::fromUtf8(c.folder));
        EXPECT_THAT(outcomes.all, Each(Ended(Result::Uploaded)));
        EXPECT_EQ(FilesUnder(sshd.Home()).value(QString::fromUtf8(c.landsAs)), content);
    }
    EXPECT_EQ(FilesUnder(sshd.Home()).size(), 4) << "no dot-name left behind";
    const QByteArray sent = wire.SentByClients();
    EXPECT_TRUE(sent.startsWith("SSH-2.0-"));
    EXPECT_FALSE(sent.contains(kPassword.toUtf8()));
    EXPECT_THAT(sshd.Log().toStdString(), HasSubstr("Accepted password for"));
}

TEST_F(SftpUpload, AWrongPasswordFailsTheLogin) {
    Upload(Address(), "", kWrongPassword);
    ASSERT_THAT(outcomes.all, ElementsAre(Ended(Result::LoginFailed)));
    EXPECT_FALSE(outcomes.all[0].message.isEmpty());
    EXPECT_THAT(FilesUnder(sshd.Home()), IsEmpty());
}

TEST_F(SftpUpload, AnUnknownOrChangedHostKeyIsNeverTrustedAndTheMessageSaysHowToTrustIt) {
    const QString otherKey =
        QStringLiteral("[127.0.0.1]:%1 ssh-ed25519 "
                       "AAAAC3NzaC1lZDI1NTE5AAAAIFrd3cZpBJ0RIg2ieWSL3r5m8itHgyRXTd3mA2a5tKpW\n")
            .arg(sshd.Port());
    const struct {
        const char* what;
        QByteArray knownHostsText;
        const char* says;
    } cases[] = {
        {"unknown", "", "not known"},
        {"changed", otherKey.toUtf8(), "has changed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(test::WriteFile(knownHosts, c.knownHostsText).isEmpty());
        outcomes.all.clear();
        Upload(Address(), "");
        ASSERT_THAT(outcomes.all, ElementsAre(Ended(Result::LoginFailed)));
        const std::string text = outcomes.all[0].message.toStdString();
        EXPECT_THAT(text, HasSubstr(c.says));
        EXPECT_THAT(text,
                    HasSubstr("ssh-keyscan -p " + std::to_string(sshd.Port()) + " 127.0.0.1"));
        EXPECT_THAT(FilesUnder(sshd.Home()), IsEmpty());
        QFile kept(knownHosts);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.knownHostsText) << "nothing was added";
    }
    EXPECT_THAT(sshd.Log().toStdString(), ::testing::Not(HasSubstr("password for")))
        << "no password was offered to a server that was not trusted";
}

// A user who never ran ssh has no ~/.ssh: the command the message gives works all the same.
TEST_F(SftpUpload, TheCommandTheMessageGivesTrustsTheKeyWhereNoSshFolderExistsYet) {
    knownHosts = dir.filePath("new user's home/.ssh/known_hosts");
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(knownHosts).path()));
    Upload(Address(), "");
    ASSERT_THAT(outcomes.all, ElementsAre(Ended(Result::LoginFailed)));
    const QString text = outcomes.all[0].message;
    const QString marker = QStringLiteral("then add it: ");
    ASSERT_GE(text.indexOf(marker), 0) << text.toStdString();
    const QString command = text.mid(text.indexOf(marker) + marker.size());

    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    ASSERT_TRUE(shell.waitForFinished(30000));
    EXPECT_EQ(shell.exitCode(), 0) << command.toStdString() << "\n"
                                   << shell.readAllStandardError().toStdString();
    QFile kept(knownHosts);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << command.toStdString();
    EXPECT_TRUE(
        kept.readAll().contains(QStringLiteral("[127.0.0.1]:%1 ").arg(sshd.Port()).toUtf8()));

    outcomes.all.clear();
    Upload(Address(), "");
    EXPECT_THAT(outcomes.all, Each(Ended(Result::Uploaded)));
    EXPECT_EQ(FilesUnder(sshd.Home()).value("frame.jpg"), content);
}

// The typed path wins over the address's folder, and a relative one is under
// the home folder: the log line says where the file went.
TEST_F(SftpUpload, TheLogLineNamesThePathTheFileWentTo) {
    const struct {
        QString address;
        const char* folder;
        QString landsAs;
    } cases[] = {
        {Address(), "", "~/frame.jpg"},
        {Address("ignored"), "cams/door", "~/cams/door/frame.jpg"},
        {Address("from-address"), "", "~/from-address/frame.jpg"},
        {Address("/" + sshd.Home() + "/abs"), "", sshd.Home() + "/abs/frame.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString() + " + " + c.folder);
        test::LogCapture log;
        Upload(c.address, QString::fromUtf8(c.folder));
        ASSERT_THAT(outcomes.all, Each(Ended(Result::Uploaded)));
        const QStringList lines = log.Matching("quillbeam.capture", "uploaded");
        ASSERT_EQ(lines.size(), 1) << log.All().toStdString();
        EXPECT_THAT(lines[0].toStdString(), HasSubstr(" as " + c.landsAs.toStdString() + " in "));
    }
}

} // namespace
} // namespace qb::capture
