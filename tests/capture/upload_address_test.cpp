#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "capture/ftp_uploader.h"
#include "tests/support/event_loop_watch.h"
#include "tests/support/ftp_server_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/tcp_recorder.h"
#include "tests/support/upload_outcomes.h"
#include "tests/support/wait_until.h"

// Uploads to the address forms of the "FTP URL" field, against real servers
// on free loopback ports: plain FTP, servers that cannot do active mode, FTPS.
namespace qb::capture {
namespace {

using test::FilesUnder;
using test::FtpServerProcess;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const QString kUser = QStringLiteral("camera");
const QString kPassword = QStringLiteral("s3cr3t-Pa55");

using Result = UploadOutcome::Result;
using test::Ended;

// Every byte value and line end, over many reads.
QByteArray BinaryContent(int rounds = 400) {
    QByteArray bytes;
    for (int round = 0; round < rounds; ++round) {
        for (int value = 0; value < 256; ++value)
            bytes.append(char(value));
        bytes.append("\r\n\n\r\x1a");
    }
    return bytes;
}

class UploadToAddress : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        home = dir.filePath("home");
        ASSERT_TRUE(QDir().mkpath(home + "/sub"));
        content = BinaryContent();
        frame = test::WriteFile(dir.filePath("frame.jpg"), content);
        ASSERT_FALSE(frame.isEmpty());
        outcomes.Watch(uploader);
    }

    void TearDown() override {
        EXPECT_FALSE(uploader.Busy());
        for (const UploadOutcome& shown : outcomes.all)
            EXPECT_FALSE(shown.message.contains(kPassword));
    }

    void StartServer(FtpServerProcess::Options options = {}) {
        options.user = kUser;
        options.password = kPassword;
        options.home = home;
        ASSERT_EQ(server.Start(options), FtpServerProcess::StartResult::Ready)
            << server.ErrorText().toStdString();
    }

    QString At(const char* scheme, const QString& folder = {}, quint16 port = 0) const {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(QLatin1String(scheme))
            .arg(port ? port : server.Port())
            .arg(folder.isEmpty() ? QString() : u'/' + folder);
    }

    void Upload(FtpUploader& through, const QString& address, const QString& folder,
                const QString& name = "frame.jpg") {
        ASSERT_EQ(through.FtpUpload(UploadJob{frame, name, {address, folder, kUser, kPassword}}),
                  FtpUploader::Start::Started);
        ASSERT_TRUE(test::WaitUntil([&] { return !through.Busy(); }, 60000));
    }
    void Upload(const QString& address, const QString& folder, const QString& name = "frame.jpg") {
        Upload(uploader, address, folder, name);
    }

    // Sessions that trust the test's authority and give up waiting for an
    // active data connection after a second.
    SessionOpener TestSessions() {
        return [this](const QString& agent, const std::atomic<bool>* cancel) {
            ftp::Timeouts timeouts;
            timeouts.dataAccept = std::chrono::seconds(1);
            return ftp::Session::Open(agent, timeouts, cancel, ftp::Trust{caFile, {}});
        };
    }

    QTemporaryDir dir;
    QString home;
    QString frame;
    QByteArray content;
    QString caFile;
    FtpServerProcess server;
    test::UploadOutcomes outcomes;
    ftp::PassiveServers passiveServers;
    FtpUploader uploader{TestSessions(), &passiveServers};
};

TEST_F(UploadToAddress, EveryFtpFormLandsTheFileByteForByteWhereItPoints) {
    StartServer();
    const struct {
        QString address;
        const char* folder;
        const char* landsAs;
    } cases[] = {
        {At("ftp"), "sub", "sub/a.jpg"},
        {At("ftp"), "", "a.jpg"},
        {At("ftp", "sub"), "", "sub/a.jpg"},
        {At("FTP", "/sub"), "", "sub/a.jpg"},
        {At("ftp", "my%20dir%20%231"), "", "my dir #1/a.jpg"},
        // The path field wins over the address's folder.
        {At("ftp", "elsewhere"), "sub", "sub/a.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString() + " + " + c.folder);
        Upload(c.address, QString::fromUtf8(c.folder), "a.jpg");
        EXPECT_EQ(FilesUnder(home), (QMap<QString, QByteArray>{{c.landsAs, content}}));
        QFile::remove(home + '/' + QString::fromUtf8(c.landsAs));
    }
    EXPECT_THAT(outcomes.all, Each(Ended(Result::Uploaded)));
    EXPECT_EQ(server.CountInLog("<- PASV") + server.CountInLog("<- EPSV"), 0) << "active mode";
}

TEST_F(UploadToAddress, AFolderThatDoesNotExistIsMadeAndTheFileLandsInIt) {
    StartServer();
    test::LogCapture log;
    Upload(At("ftp"), "new");
    Upload(At("ftp", "made/deeper/still"), "");
    Upload(At("ftp"), "/sub/../other/one");
    EXPECT_EQ(FilesUnder(home), (QMap<QString, QByteArray>{
                                    {"new/frame.jpg", content},
                                    {"made/deeper/still/frame.jpg", content},
                                    {"other/one/frame.jpg", content},
                                }));
    EXPECT_THAT(outcomes.all, Each(Ended(Result::Uploaded)));
    EXPECT_EQ(log.Matching("quillbeam.ftp", "was made").size(), 3) << log.All().toStdString();
}

TEST_F(UploadToAddress, AFolderThatCannotBeMadeUploadsNothing) {
    StartServer();
    ASSERT_FALSE(test::WriteFile(home + "/taken", "a file, not a folder").isEmpty());
    test::LogCapture log;
    Upload(At("ftp"), "taken/sub");
    EXPECT_EQ(FilesUnder(home).size(), 1);
    EXPECT_THAT(outcomes.all, Each(Ended(Result::FolderFailed)));
    EXPECT_EQ(log.Matching("quillbeam.capture", "cannot enter the folder").size(), 1)
        << log.All().toStdString();
}

TEST_F(UploadToAddress, AServerThatCannotDoActiveModeGetsTheFilePassiveAndKeepsIt) {
    for (const char* active : {"REFUSE", "SILENT"}) {
        SCOPED_TRACE(active);
        FtpServerProcess::Options options;
        options.active = active;
        StartServer(options);
        ftp::PassiveServers record;
        FtpUploader first(TestSessions(), &record);
        FtpUploader otherCamera(TestSessions(), &record);
        outcomes.Watch(first);
        outcomes.Watch(otherCamera);
        test::LogCapture log;

        Upload(first, At("ftp"), "sub", "one.jpg");
        EXPECT_EQ(log.Matching("quillbeam.capture", "passive mode").size(), 1)
            << log.All().toStdString();
        const int activeTries = server.CountInLog("<- EPRT") + server.CountInLog("<- PORT");
        EXPECT_GE(activeTries, 1);
        Upload(first, At("ftp"), "sub", "two.jpg");
        Upload(otherCamera, At("ftp"), "sub", "three.jpg");

        EXPECT_EQ(FilesUnder(home), (QMap<QString, QByteArray>{{"sub/one.jpg", content},
                                                               {"sub/two.jpg", content},
                                                               {"sub/three.jpg", content}}));
        EXPECT_THAT(outcomes.all, Each(Ended(Result::Uploaded))) << "no box for the fallback";
        EXPECT_EQ(server.CountInLog("<- EPRT") + server.CountInLog("<- PORT"), activeTries)
            << "passive from the start once it was needed, for every camera";
        EXPECT_EQ(log.Matching("quillbeam.capture", "passive mode").size(), 1);
        EXPECT_TRUE(record.Contains("127.0.0.1", server.Port()));
        QDir(home + "/sub").removeRecursively();
        QDir().mkpath(home + "/sub");
    }
}

TEST_F(UploadToAddress, NoReaderEverSeesAPartOfTheFileUnderItsName) {
    FtpServerProcess::Options options;
    options.readLimit = 64 * 1024;
    StartServer(options);
    content = BinaryContent(800); // some 200 kB: seconds at the server's pace
    ASSERT_FALSE(test::WriteFile(frame, content).isEmpty());
    ASSERT_FALSE(test::WriteFile(home + "/sub/frame.jpg", "the older image").isEmpty());

    int partsSeen = 0;
    int wrongUnderName = 0;
    ASSERT_EQ(
        uploader.FtpUpload(UploadJob{frame, "frame.jpg", {At("ftp"), "sub", kUser, kPassword}}),
        FtpUploader::Start::Started);
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            QFile named(home + "/sub/frame.jpg");
            if (named.open(QIODevice::ReadOnly)) {
                const QByteArray seen = named.readAll();
                if (seen != content && seen != "the older image")
                    ++wrongUnderName;
            }
            if (QFileInfo(home + "/sub/.frame.jpg").size() > 0)
                ++partsSeen;
            return !uploader.Busy();
        },
        60000));
    EXPECT_EQ(wrongUnderName, 0);
    EXPECT_GT(partsSeen, 0) << "the upload was watched while it ran";
    EXPECT_EQ(FilesUnder(home), (QMap<QString, QByteArray>{{"sub/frame.jpg", content}}));
    EXPECT_EQ(server.CountInLog("<- RNFR .frame.jpg"), 1);
    EXPECT_EQ(server.CountInLog("<- RNTO frame.jpg"), 1);
}

TEST_F(UploadToAddress, AServerThatRefusesTheRenameGetsTheFileUnderItsNameDirectly) {
    FtpServerProcess::Options options;
    options.renameReply = "550 Renaming is not allowed here.";
    StartServer(options);
    test::LogCapture log;
    Upload(At("ftp"), "sub");
    EXPECT_EQ(FilesUnder(home), (QMap<QString, QByteArray>{{"sub/frame.jpg", content}}))
        << "no dot-name left behind";
    EXPECT_THAT(outcomes.all, Each(Ended(Result::Uploaded)));
    const QStringList lines = log.Matching("quillbeam.capture", "refused to rename");
    ASSERT_EQ(lines.size(), 1) << log.All().toStdString();
    EXPECT_THAT(lines[0].toStdString(), HasSubstr("550 Renaming is not allowed here."));
}

// Once a server refused a rename, its files go under their names at once for
// the rest of the run: each is sent once, and where the server refuses to
// delete too, one dot-name at most is left on it.
TEST_F(UploadToAddress, AServerThatRefusedARenameGetsEveryLaterFileOnceUnderItsName) {
    FtpServerProcess::Options options;
    options.renameReply = "550 Renaming is not allowed here.";
    options.deleteReply = "550 Deleting is not allowed here.";
    StartServer(options);
    test::LogCapture log;
    const test::EventLoopWatch watch;
    for (const char* name : {"door-1.jpg", "door-2.jpg", "door-3.jpg", "door-1.jpg"})
        Upload(At("ftp"), "sub", QString::fromLatin1(name));
    std::printf("user-interface thread held at most %lld ms\n",
                static_cast<long long>(watch.LongestHoldMs()));
    EXPECT_THAT(outcomes.all, Each(Ended(Result::Uploaded)));
    EXPECT_EQ(FilesUnder(home), (QMap<QString, QByteArray>{{"sub/.door-1.jpg", content},
                                                           {"sub/door-1.jpg", content},
                                                           {"sub/door-2.jpg", content},
                                                           {"sub/door-3.jpg", content}}));
    EXPECT_EQ(server.CountInLog("<- STOR"), 5) << "the first file twice, every other once";
    EXPECT_EQ(server.CountInLog("<- RNFR"), 1);
    EXPECT_EQ(log.Matching("quillbeam.capture", "refused to rename").size(), 1)
        << log.All().toStdString();

    // Another server of the same host is another server.
    FtpServerProcess other;
    options.user = kUser;
    options.password = kPassword;
    options.home = home;
    options.renameReply.clear();
    options.deleteReply.clear();
    ASSERT_EQ(other.Start(options), FtpServerProcess::StartResult::Ready);
    Upload(At("ftp", {}, other.Port()), "sub", "yard.jpg");
    EXPECT_EQ(other.CountInLog("<- RNFR .yard.jpg"), 1);
    EXPECT_EQ(FilesUnder(home).value("sub/yard.jpg"), content);
}

TEST_F(UploadToAddress, AddressesThatAreNotAllowedFailTheLoginAndReachNoServer) {
    StartServer();
    test::LogCapture log;
    for (const QString& address : {
             QStringLiteral("http://127.0.0.1:%1").arg(server.Port()),
             QStringLiteral("ftp://camera:s3cr3t-Pa55@127.0.0.1:%1").arg(server.Port()),
             QStringLiteral("ftp://127.0.0.1:%1/sub\r\nDELE x").arg(server.Port()),
             QStringLiteral("127.0.0.1:%1").arg(server.Port()),
         }) {
        SCOPED_TRACE(address.toStdString());
        outcomes.all.clear();
        Upload(address, "");
        ASSERT_THAT(outcomes.all, ElementsAre(Ended(Result::LoginFailed)));
        EXPECT_FALSE(outcomes.all[0].message.isEmpty());
    }
    EXPECT_EQ(server.CountInLog("FTP session opened"), 0);
    EXPECT_THAT(FilesUnder(home), IsEmpty());
    EXPECT_FALSE(log.All().contains(kPassword)) << "not even from inside the address";
    EXPECT_EQ(log.Matching("quillbeam.capture", "DELE x").size(), 1)
        << "one line, its line break made harmless";
    EXPECT_FALSE(log.All().contains("\nDELE")) << log.All().toStdString();
}

class UploadOverTls : public UploadToAddress {
protected:
    void SetUp() override {
        UploadToAddress::SetUp();
        QProcess make;
        make.setProcessChannelMode(QProcess::MergedChannels);
        make.start("/bin/sh", {QB_MAKE_CERTIFICATES_SCRIPT, dir.path()});
        ASSERT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0)
            << make.readAll().toStdString();
        caFile = dir.filePath("ca.pem");
    }

    void StartTlsServer(const char* certificate) {
        FtpServerProcess::Options options;
        options.tlsCertificate = dir.filePath(QString::fromUtf8(certificate));
        StartServer(options);
    }
};

TEST_F(UploadOverTls, FtpsLandsTheFileAndNoPasswordCrossesTheWireInClear) {
    StartTlsServer("server.pem");
    test::TcpRecorder wire(server.Port());
    ASSERT_TRUE(wire.Listening());
    Upload(At("ftps", {}, wire.Port()), "sub");
    EXPECT_THAT(outcomes.all, Each(Ended(Result::Uploaded)));
    EXPECT_EQ(FilesUnder(home), (QMap<QString, QByteArray>{{"sub/frame.jpg", content}}));

    const QByteArray sent = wire.SentByClients();
    EXPECT_TRUE(sent.startsWith("AUTH TLS\r\n")) << "TLS before anything else";
    EXPECT_FALSE(sent.contains(kPassword.toUtf8()));
    EXPECT_FALSE(sent.contains("USER"));
    EXPECT_EQ(server.CountInLog("<- PROT P"), 1) << "the data connection is private too";
    EXPECT_EQ(server.CountInLog("<- EPRT") + server.CountInLog("<- PORT"), 0) << "passive";
}

TEST_F(UploadOverTls, AFailedFtpsUploadLeavesNoDotFileBehind) {
    FtpServerProcess::Options options;
    options.tlsCertificate = dir.filePath("server.pem");
    options.finalReply = "552 Quota of camera exceeded.";
    StartServer(options);
    const test::EventLoopWatch watch;
    Upload(At("ftps"), "sub");
    std::printf("user-interface thread held at most %lld ms\n",
                static_cast<long long>(watch.LongestHoldMs()));
    ASSERT_THAT(outcomes.all, ElementsAre(Ended(Result::SendFailed)));
    EXPECT_THAT(outcomes.all[0].message.toStdString(), HasSubstr("552 Quota"));
    EXPECT_EQ(server.CountInLog("<- STOR .frame.jpg"), 1);
    EXPECT_THAT(FilesUnder(home), IsEmpty());
}

TEST_F(UploadOverTls, ACertificateThatDoesNotCheckFailsTheLoginAndSendsNoLogin) {
    const struct {
        const char* what;
        const char* certificate;
        bool trustTestAuthority;
    } cases[] = {
        {"signed by nobody trusted", "stranger.pem", true},
        {"for another host", "wrong-name.pem", true},
        {"the system's store, which knows no test authority", "server.pem", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartTlsServer(c.certificate);
        caFile = c.trustTestAuthority ? dir.filePath("ca.pem") : QString();
        FtpUploader checking(TestSessions());
        outcomes.Watch(checking);
        outcomes.all.clear();
        Upload(checking, At("ftps"), "sub");
        ASSERT_THAT(outcomes.all, ElementsAre(Ended(Result::LoginFailed)));
        EXPECT_THAT(outcomes.all[0].message.toStdString(), HasSubstr("certificate"));
        EXPECT_EQ(server.CountInLog("<- USER"), 0);
        EXPECT_THAT(FilesUnder(home), IsEmpty());
    }
}

TEST_F(UploadOverTls, FtpsToAServerWithoutTlsFailsAndSendsNoLogin) {
    StartServer();
    Upload(At("ftps"), "sub");
    ASSERT_THAT(outcomes.all, ElementsAre(Ended(Result::LoginFailed)));
    EXPECT_EQ(server.CountInLog("<- USER"), 0);
    EXPECT_THAT(FilesUnder(home), IsEmpty());
}

} // namespace
} // namespace qb::capture
