// The keyring layer against a real Secret Service (GNOME Keyring on a private
// D-Bus session, tests/support/with_keyring.sh) and with no session bus at all.
#include "platform/keyring/keyring.h"
#include "tests/support/log_capture.h"

#include <QDirIterator>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace qb::keyring {
namespace {

const char kKeyringCategory[] = "quillbeam.keyring";

// Runs the event loop until `answered` holds, for at most 15 s.
template <typename Ready> bool WaitUntil(Ready answered) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (answered())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    if (!answered())
        loop.exec();
    return answered();
}

ReadResult ReadNow(Keyring& keyring, const QString& cameraKey) {
    std::optional<ReadResult> result;
    keyring.Read(cameraKey, [&](const ReadResult& answer) { result = answer; });
    EXPECT_FALSE(result) << "answered from inside the call";
    EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }));
    return result.value_or(ReadResult{Status::Failed, {}});
}

template <typename Call> Status DoneNow(Call call) {
    std::optional<Status> status;
    call([&](Status answer) { status = answer; });
    EXPECT_FALSE(status) << "answered from inside the call";
    EXPECT_TRUE(WaitUntil([&] { return status.has_value(); }));
    return status.value_or(Status::Failed);
}

Status WriteNow(Keyring& keyring, const QString& cameraKey, const CameraSecrets& secrets) {
    return DoneNow([&](Keyring::DoneCallback done) { keyring.Write(cameraKey, secrets, done); });
}

Status RemoveNow(Keyring& keyring, const QString& cameraKey) {
    return DoneNow([&](Keyring::DoneCallback done) { keyring.Remove(cameraKey, {}, done); });
}

void ExpectNoSecretLogged(const test::LogCapture& log, const CameraSecrets& secrets) {
    for (const QString& line : log.Lines()) {
        if (secrets.login && !secrets.login->password.isEmpty()) {
            EXPECT_FALSE(line.contains(secrets.login->password)) << line.toStdString();
        }
        if (secrets.ftpPassword && !secrets.ftpPassword->isEmpty()) {
            EXPECT_FALSE(line.contains(*secrets.ftpPassword)) << line.toStdString();
        }
    }
}

// Every file below `folder`, to show that nothing was written beside the keyring.
QStringList FilesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

TEST(CameraSecretsEncoding, LoginRoundTripsAndForeignTextIsNoLogin) {
    const Login odd{QStringLiteral("Jörg \"admin\"\\"), QStringLiteral("p:w\n{}")};
    EXPECT_EQ(DecodeLogin(EncodeLogin(odd)), odd);
    EXPECT_EQ(EncodeLogin({QStringLiteral("u"), QString()}),
              QStringLiteral(R"({"password":"","user":"u"})"));
    for (const char* foreign :
         {"", "secret", "[]", R"({"user":"u"})", R"({"user":1,"password":"p"})"})
        EXPECT_FALSE(DecodeLogin(QString::fromUtf8(foreign))) << foreign;
}

// ---- a real Secret Service ----

class SecretService : public testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsSet("QB_KEYRING_UNUSABLE"))
            GTEST_SKIP() << "no Secret Service here: "
                         << qgetenv("QB_KEYRING_UNUSABLE").constData();
        // Never the developer's own keyring: only the private one of the wrapper.
        if (qgetenv("QB_PRIVATE_KEYRING") != "1")
            GTEST_SKIP() << "run under tests/support/with_keyring.sh (ctest does)";
    }
    test::LogCapture log_;
    Keyring keyring_;
};

struct RoundTripCase {
    const char* name;
    QString cameraKey;
    CameraSecrets secrets;
};

TEST_F(SecretService, WriteThenReadGivesBackBothParts) {
    const RoundTripCase cases[] = {
        {"plain",
         QStringLiteral("http://192.0.2.7:8080/video.mjpg"),
         {Login{QStringLiteral("admin"), QStringLiteral("s3cret-plain")},
          QStringLiteral("ftp-plain")}},
        {"unicode and colons",
         QStringLiteral("http://jörg:***@kamera.local:81/bild:1"),
         {Login{QStringLiteral("jörg:北京"), QStringLiteral("pä:ss:wörd 🔑")},
          QStringLiteral("ftp:ü:🔒:\"{}\\")}},
        {"empty passwords",
         QStringLiteral("http://192.0.2.8/mjpg"),
         {Login{QStringLiteral("viewer"), QString()}, QString()}},
        {"text that looks like the encoding",
         QStringLiteral("cam:login"),
         {Login{QStringLiteral(R"({"user":"x"})"), QStringLiteral("\"password\":\n")},
          QStringLiteral(R"({"user":"y","password":"z"})")}},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteNow(keyring_, c.cameraKey, c.secrets), Status::Ok);
        const ReadResult read = ReadNow(keyring_, c.cameraKey);
        EXPECT_EQ(read.status, Status::Ok);
        EXPECT_EQ(read.secrets, c.secrets);
        ExpectNoSecretLogged(log_, c.secrets);
    }
    // A fresh keyring object (a new program run) finds them too.
    Keyring again;
    EXPECT_EQ(ReadNow(again, cases[1].cameraKey).secrets, cases[1].secrets);
    EXPECT_TRUE(log_.Matching(kKeyringCategory).isEmpty()) << log_.All().toStdString();
}

TEST_F(SecretService, StoresTheDocumentedEntries) {
    const QString cameraKey = QStringLiteral("http://192.0.2.9/documented");
    ASSERT_EQ(WriteNow(keyring_, cameraKey,
                       {Login{QStringLiteral("u"), QStringLiteral("p")}, QStringLiteral("f")}),
              Status::Ok);
    // What another Secret Service client sees under the service "quillbeam".
    const auto lookup = [](const QString& entryKey) {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"),
                   {QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("quillbeam"),
                    QStringLiteral("user"), entryKey});
        tool.waitForFinished(10000);
        return QString::fromUtf8(tool.readAllStandardOutput());
    };
    if (QProcess tool; tool.start(QStringLiteral("secret-tool"), {QStringLiteral("--version")}),
                       !tool.waitForStarted(5000))
        GTEST_SKIP() << "secret-tool is not installed";
    EXPECT_EQ(lookup(cameraKey + QStringLiteral(":login")),
              QStringLiteral(R"({"password":"p","user":"u"})"));
    EXPECT_EQ(lookup(cameraKey + QStringLiteral(":ftp-password")), QStringLiteral("f"));
}

TEST_F(SecretService, OverwriteReplacesOnlyThePartsGiven) {
    const QString camera = QStringLiteral("http://192.0.2.10/cam");
    const QString neighbour = QStringLiteral("http://192.0.2.10/cam:login");
    const CameraSecrets first{Login{QStringLiteral("a"), QStringLiteral("first")},
                              QStringLiteral("ftp-first")};
    ASSERT_EQ(WriteNow(keyring_, camera, first), Status::Ok);
    ASSERT_EQ(WriteNow(keyring_, neighbour, first), Status::Ok);

    const Login second{QStringLiteral("b"), QStringLiteral("second")};
    EXPECT_EQ(WriteNow(keyring_, camera, {second, std::nullopt}), Status::Ok);
    EXPECT_EQ(ReadNow(keyring_, camera).secrets, (CameraSecrets{second, first.ftpPassword}));

    EXPECT_EQ(WriteNow(keyring_, camera, {std::nullopt, QStringLiteral("ftp-second")}), Status::Ok);
    EXPECT_EQ(ReadNow(keyring_, camera).secrets,
              (CameraSecrets{second, QStringLiteral("ftp-second")}));
    EXPECT_EQ(ReadNow(keyring_, neighbour).secrets, first);
}

TEST_F(SecretService, RemovedAndNeverWrittenReadAsNotStored) {
    const QString camera = QStringLiteral("http://192.0.2.11/removed");
    ASSERT_EQ(
        WriteNow(keyring_, camera,
                 {Login{QStringLiteral("u"), QStringLiteral("gone")}, QStringLiteral("gone")}),
        Status::Ok);
    EXPECT_EQ(RemoveNow(keyring_, camera), Status::Ok);
    const ReadResult removed = ReadNow(keyring_, camera);
    EXPECT_EQ(removed.status, Status::Ok);
    EXPECT_EQ(removed.secrets, CameraSecrets{});
    EXPECT_EQ(RemoveNow(keyring_, camera), Status::Ok) << "removing what is not stored";

    const ReadResult never = ReadNow(keyring_, QStringLiteral("http://192.0.2.12/never"));
    EXPECT_EQ(never.status, Status::Ok);
    EXPECT_EQ(never.secrets, CameraSecrets{});
    EXPECT_TRUE(log_.Matching(kKeyringCategory).isEmpty()) << log_.All().toStdString();
}

// ---- no keyring: ctest runs this on a session bus that can start nothing,
// and with DBUS_SESSION_BUS_ADDRESS pointing nowhere; QB_EXPECT_NO_KEYRING
// holds the reason the log line must give ----

TEST(NoKeyring, EveryCallReportsUnavailableWritesNothingAndLogsOnce) {
    const QString reason = qEnvironmentVariable("QB_EXPECT_NO_KEYRING");
    if (reason.isEmpty())
        GTEST_SKIP() << "needs a desktop without a keyring (ctest sets one up)";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Where a plain-text fallback would go.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    test::LogCapture log;
    Keyring keyring;
    const QString camera = QStringLiteral("http://192.0.2.13/nobus");
    const CameraSecrets secrets{Login{QStringLiteral("u"), QStringLiteral("never-kept")},
                                QStringLiteral("ftp-never-kept")};

    const ReadResult first = ReadNow(keyring, camera);
    EXPECT_EQ(first.status, Status::Unavailable);
    EXPECT_EQ(first.secrets, CameraSecrets{});
    EXPECT_EQ(WriteNow(keyring, camera, secrets), Status::Unavailable);
    EXPECT_EQ(RemoveNow(keyring, camera), Status::Unavailable);
    EXPECT_EQ(ReadNow(keyring, camera).status, Status::Unavailable);

    EXPECT_EQ(log.Matching(kKeyringCategory).size(), 1) << log.All().toStdString();
    EXPECT_EQ(log.Matching(kKeyringCategory, QStringLiteral("No desktop keyring")).size(), 1);
    EXPECT_EQ(log.Matching(kKeyringCategory, reason).size(), 1);
    ExpectNoSecretLogged(log, secrets);
    EXPECT_TRUE(FilesBelow(home.path()).isEmpty())
        << FilesBelow(home.path()).join(' ').toStdString();
}

} // namespace
} // namespace qb::keyring
