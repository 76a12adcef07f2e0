#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "platform/core/outside_text.h"
#include "platform/ftp/connection.h"
#include "platform/ftp/ip_address.h"
#include "platform/ftp/session.h"
#include "tests/support/ftp_server_process.h"
#include "tests/support/log_capture.h"

namespace qb::ftp {
namespace {

using test::FilesUnder;
using test::FtpServerProcess;
using ::testing::HasSubstr;
using ::testing::Not;

const QString kUser = QStringLiteral("camera");
const QString kPassword = QStringLiteral("s3cr3t-Pa55");

// Every byte value, line ends of every kind, and enough of it to take many reads.
QByteArray BinaryContent() {
    QByteArray bytes;
    for (int round = 0; round < 3000; ++round) {
        for (int value = 0; value < 256; ++value)
            bytes.append(char(value));
        bytes.append("\r\n\n\r\x1a");
    }
    return bytes;
}

class FtpConnection : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        home = dir.filePath("home");
        anonymousHome = dir.filePath("anonymous");
        for (const QString& folder :
             {home + "/sub/deeper", home + "/my dir #1 100%", anonymousHome})
            ASSERT_TRUE(QDir().mkpath(folder));
        FtpServerProcess::Options options;
        options.user = kUser;
        options.password = kPassword;
        options.home = home;
        options.anonymousHome = anonymousHome;
        const auto started = server.Start(options);
        ASSERT_EQ(started, FtpServerProcess::StartResult::Ready)
            << server.ErrorText().toStdString();
        session = Session::Open("_TarnwickOstra");
        ASSERT_TRUE(session);
    }

    Connected LogIn(const QString& server = "127.0.0.1", const QString& user = kUser,
                    const QString& password = kPassword) {
        return Connection::Open(*session, Login{server, this->server.Port(), user, password});
    }

    QString WriteLocal(const QString& name, const QByteArray& content) {
        const QString path = test::WriteFile(dir.filePath(name), content);
        EXPECT_FALSE(path.isEmpty());
        return path;
    }

    QTemporaryDir dir;
    QString home;
    QString anonymousHome;
    FtpServerProcess server;
    std::unique_ptr<Session> session;
};

TEST_F(FtpConnection, PutsTheFileByteForByteOverOneLoginInActiveMode) {
    const QByteArray content = BinaryContent();
    const QString local = WriteLocal("frame.jpg", content);

    Connected connected = LogIn();
    ASSERT_TRUE(connected.connection) << connected.error->message.toStdString();
    EXPECT_FALSE(connected.connection->ChangeFolder("sub"));
    EXPECT_FALSE(connected.connection->PutFile(local, "frame.jpg"));
    connected.connection.reset();

    EXPECT_EQ(FilesUnder(home), (QMap<QString, QByteArray>{{"sub/frame.jpg", content}}));
    EXPECT_EQ(server.CountInLog("FTP session opened"), 1);
    EXPECT_EQ(server.CountInLog("<- USER"), 1);
    EXPECT_EQ(server.CountInLog("<- TYPE I"), 1);
    EXPECT_EQ(server.CountInLog("<- EPRT") + server.CountInLog("<- PORT"), 1);
    EXPECT_EQ(server.CountInLog("<- PASV") + server.CountInLog("<- EPSV"), 0);
}

TEST_F(FtpConnection, FolderAndNameArriveExactlyAsTyped) {
    const struct {
        const char* folder;
        const char* name;
        const char* landsAs;
    } cases[] = {
        {"./", "plain.jpg", "plain.jpg"},
        {"", "empty folder.jpg", "empty folder.jpg"},
        {"sub", "a b#c%d?e;type=a.jpg", "sub/a b#c%d?e;type=a.jpg"},
        {"sub/", "100%25.jpg", "sub/100%25.jpg"},
        {"/sub/deeper", "abs.jpg", "sub/deeper/abs.jpg"},
        {"sub/deeper", "..jpg", "sub/deeper/..jpg"},
        {"my dir #1 100%", "Bild ä.jpg", "my dir #1 100%/Bild ä.jpg"},
        {"sub/../my dir #1 100%", "dots.jpg", "my dir #1 100%/dots.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.landsAs);
        const QByteArray content = QByteArray("content of ") + c.landsAs;
        const QString local = WriteLocal("local.jpg", content);
        Connected connected = LogIn();
        ASSERT_TRUE(connected.connection);
        const auto folderError = connected.connection->ChangeFolder(QString::fromUtf8(c.folder));
        EXPECT_FALSE(folderError) << folderError->message.toStdString();
        const auto putError = connected.connection->PutFile(local, QString::fromUtf8(c.name));
        EXPECT_FALSE(putError) << putError->message.toStdString();

        QFile landed(home + "/" + QString::fromUtf8(c.landsAs));
        ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
        EXPECT_EQ(landed.readAll(), content);
        landed.remove();
    }
    EXPECT_TRUE(FilesUnder(home).isEmpty());
}

// A folder that does not exist is made; one that cannot be made (a file has
// its name) fails.
TEST_F(FtpConnection, AFolderThatCannotBeMadeFailsAtTheChangeOfFolder) {
    ASSERT_FALSE(test::WriteFile(home + "/taken", "a file").isEmpty());
    Connected connected = LogIn();
    ASSERT_TRUE(connected.connection);
    for (const char* folder : {"taken", "taken/sub", "/taken/sub"}) {
        SCOPED_TRACE(folder);
        const auto error = connected.connection->ChangeFolder(folder);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->step, Step::ChangeFolder);
        EXPECT_FALSE(error->message.isEmpty());
    }
    EXPECT_EQ(FilesUnder(home).keys(), QStringList{"taken"});
}

TEST_F(FtpConnection, LoginFailuresAreConnectErrorsWithoutThePassword) {
    const QString wrongPassword = QStringLiteral("wrong-Pa55word");
    const auto denied = LogIn("127.0.0.1", kUser, wrongPassword);
    ASSERT_FALSE(denied.connection);
    EXPECT_EQ(denied.error->step, Step::Connect);
    EXPECT_THAT(denied.error->message.toStdString(), HasSubstr("Login denied"));
    EXPECT_THAT(denied.error->message.toStdString(), Not(HasSubstr(wrongPassword.toStdString())));

    const auto unknown = LogIn("nonexistent.invalid");
    ASSERT_FALSE(unknown.connection);
    EXPECT_EQ(unknown.error->step, Step::Connect);
    EXPECT_THAT(unknown.error->message.toStdString(), HasSubstr("nonexistent.invalid"));
}

TEST_F(FtpConnection, ServerTextsThatAreNotPlainHostsNeverReachTheNetwork) {
    const QString port = QString::number(server.Port());
    for (const QString& text : QStringList{"ftp://127.0.0.1", "127.0.0.1:" + port, "127.0.0.1/sub",
                                           kUser + "@127.0.0.1", "127.0.0.1#x", " 127.0.0.1",
                                           "ftp://" + kUser + ":" + kPassword + "@127.0.0.1"}) {
        SCOPED_TRACE(text.toStdString());
        const auto connected = LogIn(text);
        ASSERT_FALSE(connected.connection);
        EXPECT_EQ(connected.error->step, Step::Connect);
        EXPECT_THAT(connected.error->message.toStdString(),
                    Not(HasSubstr(kPassword.toStdString())));
    }
    EXPECT_EQ(server.CountInLog("FTP session opened"), 0);
}

TEST_F(FtpConnection, ARefusedPortIsAConnectError) {
    const quint16 freePort = test::UnusedLoopbackPort();
    ASSERT_NE(freePort, 0);
    const auto connected =
        Connection::Open(*session, Login{"127.0.0.1", freePort, kUser, kPassword});
    ASSERT_FALSE(connected.connection);
    EXPECT_EQ(connected.error->step, Step::Connect);
}

TEST_F(FtpConnection, AServerThatNeverAnswersFailsWithinTheResponseLimit) {
    // Listening but never greeting: the kernel completes the handshake alone.
    test::SilentListener silent;
    ASSERT_TRUE(silent.Listening());
    Timeouts shortLimits;
    shortLimits.connect = std::chrono::seconds(2);
    shortLimits.serverResponse = std::chrono::seconds(1);
    const auto impatient = Session::Open("_TarnwickOstra", shortLimits);
    ASSERT_TRUE(impatient);
    const auto connected =
        Connection::Open(*impatient, Login{"127.0.0.1", silent.Port(), kUser, kPassword});
    ASSERT_FALSE(connected.connection);
    EXPECT_EQ(connected.error->step, Step::Connect);
}

TEST_F(FtpConnection, AMissingOrUnreadableLocalFileIsAPutError) {
    Connected connected = LogIn();
    ASSERT_TRUE(connected.connection);
    for (const QString& local : {dir.filePath("never-saved.jpg"), dir.path(), QString()}) {
        SCOPED_TRACE(local.toStdString());
        const auto error = connected.connection->PutFile(local, "frame.jpg");
        ASSERT_TRUE(error);
        EXPECT_EQ(error->step, Step::Put);
        EXPECT_FALSE(error->message.isEmpty());
    }
    EXPECT_TRUE(FilesUnder(home).isEmpty());
    EXPECT_EQ(server.CountInLog("<- STOR"), 0);
}

TEST_F(FtpConnection, RemoteNamesThatWouldLeaveTheFolderOrAddCommandsAreRefused) {
    const QString local = WriteLocal("frame.jpg", "frame");
    WriteLocal("keep", "keep");
    QFile::copy(dir.filePath("keep"), home + "/keep.jpg");
    Connected connected = LogIn();
    ASSERT_TRUE(connected.connection);
    for (const QString& name :
         {QStringLiteral("sub/frame.jpg"), QStringLiteral("../frame.jpg"),
          QStringLiteral("x\r\nDELE keep.jpg"), QStringLiteral("x\nDELE keep.jpg"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        const auto error = connected.connection->PutFile(local, name);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->step, Step::Put);
    }
    const auto folderError = connected.connection->ChangeFolder("sub\r\nDELE /keep.jpg");
    ASSERT_TRUE(folderError);
    EXPECT_EQ(folderError->step, Step::ChangeFolder);
    EXPECT_EQ(FilesUnder(home), (QMap<QString, QByteArray>{{"keep.jpg", "keep"}}));
    EXPECT_EQ(server.CountInLog("<- DELE"), 0);
}

TEST_F(FtpConnection, AnEmptyUserNameLogsInAnonymously) {
    const QString local = WriteLocal("frame.jpg", "anonymous frame");
    Connected connected = LogIn("127.0.0.1", QString(), QString());
    ASSERT_TRUE(connected.connection) << connected.error->message.toStdString();
    EXPECT_FALSE(connected.connection->PutFile(local, "frame.jpg"));
    EXPECT_EQ(FilesUnder(anonymousHome),
              (QMap<QString, QByteArray>{{"frame.jpg", "anonymous frame"}}));
    EXPECT_EQ(server.CountInLog("<- USER anonymous"), 1);
}

// A server that hands the data connection to another host (active mode lets
// anyone connect to the announced port): the file must not go there.
TEST_F(FtpConnection, ADataConnectionFromAnotherHostIsRefusedAndNothingIsSent) {
    FtpServerProcess bouncing;
    FtpServerProcess::Options options;
    options.user = kUser;
    options.password = kPassword;
    options.home = home;
    options.dataFrom = "127.0.0.2";
    ASSERT_EQ(bouncing.Start(options), FtpServerProcess::StartResult::Ready)
        << bouncing.ErrorText().toStdString();
    const QString local = WriteLocal("frame.jpg", "secret frame");

    Connected connected =
        Connection::Open(*session, Login{"127.0.0.1", bouncing.Port(), kUser, kPassword});
    ASSERT_TRUE(connected.connection) << connected.error->message.toStdString();
    if (bouncing.CountInLog("Can't connect") > 0)
        GTEST_SKIP() << "127.0.0.2 cannot be used as a source address here";
    const auto error = connected.connection->PutFile(local, "frame.jpg");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->step, Step::Put);
    EXPECT_THAT(error->message.toStdString(), HasSubstr("127.0.0.2"));
    EXPECT_THAT(error->message.toStdString(), HasSubstr("refused"));
    connected.connection.reset();
    bouncing.Stop();
    // The server may have made the file at STOR; not a byte went into it.
    for (const QByteArray& content : FilesUnder(home))
        EXPECT_TRUE(content.isEmpty());
}

// A refusal shows the server's reason, never a text left over in the
// library's error buffer from an earlier moment of the transfer.
TEST_F(FtpConnection, ARefusedPutShowsTheServersLastReply) {
    const struct {
        const char* what;
        QString storeReply;
        QString finalReply;
        QString shows;
    } cases[] = {
        {"refused at STOR",
         "553 Could not create file: name refused by policy.",
         {},
         "553 Could not create file: name refused by policy."},
        {"refused at STOR, not for now",
         "452 Insufficient storage space, try later.",
         {},
         "452 Insufficient storage space, try later."},
        {"refused after the data",
         {},
         "552 Quota of camera exceeded.",
         "552 Quota of camera exceeded."},
        {"a reply that would forge a log line and turn the text around",
         "553 Refused.\u2028"
         "2026-12-16 14:02:05 ftp: uploaded\u202e\u0085.",
         {},
         "553 Refused. 2026-12-16 14:02:05 ftp: uploaded? ."},
    };
    const QString local = WriteLocal("frame.jpg", BinaryContent());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServerProcess refusing;
        FtpServerProcess::Options options;
        options.user = kUser;
        options.password = kPassword;
        options.home = home;
        options.storeReply = c.storeReply;
        options.finalReply = c.finalReply;
        ASSERT_EQ(refusing.Start(options), FtpServerProcess::StartResult::Ready)
            << refusing.ErrorText().toStdString();
        Connected connected =
            Connection::Open(*session, Login{"127.0.0.1", refusing.Port(), kUser, kPassword});
        ASSERT_TRUE(connected.connection) << connected.error->message.toStdString();
        test::LogCapture log;
        const auto error = connected.connection->PutFile(local, "frame.jpg");
        ASSERT_TRUE(error);
        EXPECT_EQ(error->step, Step::Put);
        EXPECT_THAT(error->message.toStdString(), HasSubstr(c.shows.toStdString()));
        const QStringList lines = log.Matching("quillbeam.ftp", "upload at");
        ASSERT_EQ(lines.size(), 1) << log.All().toStdString();
        EXPECT_THAT(lines[0].toStdString(), HasSubstr(c.shows.toStdString()));
        EXPECT_FALSE(core::HasUnsafeCharacter(lines[0])) << lines[0].toStdString();
        EXPECT_THAT(error->message.toStdString(), Not(HasSubstr("inet_ntop")));
        connected.connection.reset();
        refusing.Stop();
        QDir(home).removeRecursively();
        QDir().mkpath(home);
    }
}

// A put that fails leaves nothing under its dot-name where the server lets
// it be deleted: not the empty file made at STOR, nor part of the file, nor
// the whole file the server then refused.
TEST_F(FtpConnection, AFailedPutLeavesNoDotFileBehind) {
    Timeouts quickAccept;
    quickAccept.dataAccept = std::chrono::seconds(1);
    Timeouts quickStall; // a server that reads slowly, then never answers
    quickStall.stall = std::chrono::seconds(1);
    quickStall.minimumSpeed = 1024 * 1024;
    quickStall.serverResponse = std::chrono::seconds(1);
    const struct {
        const char* what;
        std::function<void(FtpServerProcess::Options&)> makeServer;
        Timeouts timeouts;
    } cases[] = {
        {"refused after the data",
         [](auto& o) { o.finalReply = "552 Quota of camera exceeded."; },
         {}},
        {"no data connection: active mode behind a firewall", [](auto& o) { o.active = "SILENT"; },
         quickAccept},
        {"a transfer that stalls", [](auto& o) { o.readLimit = 16 * 1024; }, quickStall},
    };
    const QString local = WriteLocal("frame.jpg", BinaryContent());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServerProcess failing;
        FtpServerProcess::Options options;
        c.makeServer(options);
        options.user = kUser;
        options.password = kPassword;
        options.home = home;
        ASSERT_EQ(failing.Start(options), FtpServerProcess::StartResult::Ready)
            << failing.ErrorText().toStdString();
        const auto impatient = Session::Open("_TarnwickOstra", c.timeouts);
        Connected connected =
            Connection::Open(*impatient, Login{"127.0.0.1", failing.Port(), kUser, kPassword});
        ASSERT_TRUE(connected.connection) << connected.error->message.toStdString();
        ASSERT_FALSE(connected.connection->ChangeFolder("sub"));
        const auto error = connected.connection->PutFile(local, "frame.jpg");
        ASSERT_TRUE(error);
        EXPECT_EQ(error->step, Step::Put);
        connected.connection.reset();
        EXPECT_EQ(failing.CountInLog("<- STOR .frame.jpg"), 1);
        EXPECT_EQ(failing.CountInLog("<- DELE "), 1) << failing.Log().toStdString();
        failing.Stop();
        EXPECT_EQ(FilesUnder(home).keys(), QStringList{}) << "nothing left in sub/";
    }
}

TEST(IpAddress, BothSpellingsOfOneHostAreEqualAndOthersNot) {
    EXPECT_EQ(ParseIpAddress("127.0.0.1"), ParseIpAddress("::ffff:127.0.0.1"));
    EXPECT_EQ(ParseIpAddress("[::1]"), ParseIpAddress("::1"));
    EXPECT_EQ(ParseIpAddress("fe80::1%eth0"), ParseIpAddress("fe80::1"));
    EXPECT_NE(ParseIpAddress("127.0.0.1"), ParseIpAddress("127.0.0.2"));
    EXPECT_NE(ParseIpAddress("::1"), ParseIpAddress("127.0.0.1"));
    for (const char* text : {"", "localhost", "127.0.0.1:21", "1.2.3", "[::1"})
        EXPECT_FALSE(ParseIpAddress(text)) << text;
    EXPECT_EQ(IpAddressText(*ParseIpAddress("::ffff:10.1.2.3")), "10.1.2.3");
}

} // namespace
} // namespace qb::ftp
