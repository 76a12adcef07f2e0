// Secrets for a machine without a keyring: the secrets file and systemd
// credentials, as real files in a temporary folder.
#include "platform/keyring/credential_name.h"
#include "platform/keyring/fallback_secret_store.h"
#include "platform/keyring/file_secrets.h"
#include "platform/keyring/secrets_file.h"
#include "tests/support/log_capture.h"
#include "tests/support/scripted_secret_store.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace qb::keyring {
namespace {

const QString kCamera = QStringLiteral("http://door:8080/axis-cgi/mjpg/video.cgi");
const QString kLoginJson = QStringLiteral(R"({"password":"s3cret pw","user":"admin"})");

void WriteFile(const QString& path, const QByteArray& bytes, mode_t mode = 0600) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

QByteArray Line(const QString& cameraKey, SecretPart part, const QString& text) {
    return WithEntry({}, SecretsEntry{cameraKey, part, text});
}

class FileSecretsTest : public ::testing::Test {
protected:
    QString SecretsPath() const { return dir_.filePath(QStringLiteral("secrets")); }
    QString CredentialsFolder() const { return dir_.filePath(QStringLiteral("credentials")); }

    ReadResult ReadNow(const QString& cameraKey, bool withCredentials = false) {
        FileSecrets secrets(
            SecretSources{withCredentials ? CredentialsFolder() : QString(), SecretsPath()});
        return ReadWith(secrets, cameraKey);
    }

    static ReadResult ReadWith(FileSecrets& secrets, const QString& cameraKey) {
        std::optional<ReadResult> result;
        secrets.Read(cameraKey, [&](const ReadResult& answer) { result = answer; });
        EXPECT_FALSE(result) << "answered from inside the call";
        EXPECT_TRUE(test::WaitUntil([&] { return result.has_value(); }));
        return result.value_or(ReadResult{Status::Unavailable, {}});
    }

    QTemporaryDir dir_;
};

TEST_F(FileSecretsTest, PrivateFileGivesBothParts) {
    WriteFile(SecretsPath(), "# kept by quillbeam-reg\n" +
                                 Line(kCamera, SecretPart::Login, kLoginJson) +
                                 Line(kCamera, SecretPart::FtpPassword, " ftp=pw ") + "\n");
    const ReadResult result = ReadNow(kCamera);
    EXPECT_EQ(result.status, Status::Ok);
    EXPECT_EQ(result.secrets.login, (Login{"admin", "s3cret pw"}));
    EXPECT_EQ(result.secrets.ftpPassword, QStringLiteral(" ftp=pw ")); // exactly, blanks too
}

TEST_F(FileSecretsTest, FileOpenToOthersIsRefusedWithItsMode) {
    struct Case {
        mode_t mode;
        bool accepted;
    };
    for (const Case& c : {Case{0600, true}, Case{0400, true}, Case{0644, false}, Case{0640, false},
                          Case{0604, false}, Case{0620, false}}) {
        SCOPED_TRACE(QString::number(c.mode, 8).toStdString());
        WriteFile(SecretsPath(), Line(kCamera, SecretPart::FtpPassword, "pw"), c.mode);
        test::LogCapture log;
        const ReadResult result = ReadNow(kCamera);
        if (c.accepted) {
            EXPECT_EQ(result.status, Status::Ok);
            EXPECT_EQ(result.secrets.ftpPassword, QStringLiteral("pw"));
            EXPECT_TRUE(log.Matching("quillbeam.keyring").isEmpty());
        } else {
            EXPECT_EQ(result.status, Status::Failed);
            EXPECT_FALSE(result.secrets.ftpPassword);
            const QString mode = QStringLiteral("0%1").arg(c.mode, 0, 8);
            EXPECT_EQ(log.Matching("quillbeam.keyring", SecretsPath() + " has mode " + mode).size(),
                      1)
                << log.All().toStdString();
        }
    }
}

TEST_F(FileSecretsTest, LinkIsRefusedEvenToAPrivateFile) {
    const QString target = dir_.filePath(QStringLiteral("elsewhere"));
    WriteFile(target, Line(kCamera, SecretPart::FtpPassword, "pw"));
    ASSERT_TRUE(QFile::link(target, SecretsPath()));
    test::LogCapture log;
    const ReadResult result = ReadNow(kCamera);
    EXPECT_EQ(result.status, Status::Failed);
    EXPECT_FALSE(result.secrets.ftpPassword);
    EXPECT_EQ(log.Matching("quillbeam.keyring", SecretsPath() + " is a symbolic link").size(), 1);
}

TEST_F(FileSecretsTest, MissingFileIsNothingStored) {
    test::LogCapture log;
    const ReadResult result = ReadNow(kCamera);
    EXPECT_EQ(result.status, Status::Ok);
    EXPECT_EQ(result.secrets, CameraSecrets{});
    EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(FileSecretsTest, ComplaintIsLoggedOnceUntilItChanges) {
    WriteFile(SecretsPath(), Line(kCamera, SecretPart::FtpPassword, "pw"), 0644);
    FileSecrets secrets(SecretSources{{}, SecretsPath()});
    test::LogCapture log;
    ReadWith(secrets, kCamera);
    ReadWith(secrets, kCamera);
    EXPECT_EQ(log.Matching("quillbeam.keyring").size(), 1);
    ASSERT_EQ(::chmod(QFile::encodeName(SecretsPath()).constData(), 0640), 0);
    ReadWith(secrets, kCamera);
    EXPECT_EQ(log.Matching("quillbeam.keyring", "mode 0640").size(), 1);
}

TEST_F(FileSecretsTest, CredentialsComeFromTheCredentialsFolderAndWin) {
    ASSERT_TRUE(QDir().mkpath(CredentialsFolder()));
    // As systemd passes them: read-only files named after the camera's key.
    WriteFile(CredentialsFolder() + u'/' + CredentialName(kCamera, SecretPart::Login),
              kLoginJson.toUtf8() + "\n", 0400);
    WriteFile(SecretsPath(), Line(kCamera, SecretPart::Login, R"({"password":"old","user":"x"})") +
                                 Line(kCamera, SecretPart::FtpPassword, "from the file"));
    const ReadResult result = ReadNow(kCamera, true);
    EXPECT_EQ(result.status, Status::Ok);
    EXPECT_EQ(result.secrets.login, (Login{"admin", "s3cret pw"}));
    EXPECT_EQ(result.secrets.ftpPassword, QStringLiteral("from the file"));

    WriteFile(CredentialsFolder() + u'/' + CredentialName(kCamera, SecretPart::FtpPassword),
              "from systemd", 0400);
    EXPECT_EQ(ReadNow(kCamera, true).secrets.ftpPassword, QStringLiteral("from systemd"));
    // Keys compare as the store compares them.
    EXPECT_EQ(ReadNow(kCamera.toUpper(), true).secrets.ftpPassword, QStringLiteral("from systemd"));
}

TEST_F(FileSecretsTest, NothingIsEverWrittenToTheUsersFiles) {
    const QByteArray kept = Line(kCamera, SecretPart::FtpPassword, "pw");
    WriteFile(SecretsPath(), kept);
    FileSecrets secrets(SecretSources{{}, SecretsPath()});
    std::vector<Status> answers;
    secrets.Write(kCamera, CameraSecrets{Login{"u", "p"}, QStringLiteral("new")},
                  [&](Status status) { answers.push_back(status); });
    secrets.Remove(kCamera, {}, [&](Status status) { answers.push_back(status); });
    EXPECT_TRUE(answers.empty()) << "answered from inside the call";
    secrets.Finish(std::chrono::seconds(5));
    EXPECT_EQ(answers, (std::vector<Status>{Status::Unavailable, Status::Unavailable}));
    QFile file(SecretsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kept);
}

TEST_F(FileSecretsTest, BadLoginTextIsIgnoredWithALine) {
    WriteFile(SecretsPath(), Line(kCamera, SecretPart::Login, "admin secret"));
    test::LogCapture log;
    const ReadResult result = ReadNow(kCamera);
    EXPECT_FALSE(result.secrets.login);
    const QStringList lines = log.Matching("quillbeam.keyring", "is not a login");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines[0].contains("secret"));
}

TEST_F(FileSecretsTest, TheFilesServeOnlyWhereNoKeyringAnswers) {
    WriteFile(SecretsPath(), Line(kCamera, SecretPart::FtpPassword, "from the file"));
    FileSecrets files(SecretSources{{}, SecretsPath()});
    struct Case {
        Status keyringSays;
        CameraSecrets keyringHas;
        ReadResult answer;
    };
    const CameraSecrets kept{Login{"admin", "pw"}, std::nullopt};
    const CameraSecrets inFile{std::nullopt, QStringLiteral("from the file")};
    for (const Case& c : {Case{Status::Unavailable, {}, {Status::Ok, inFile}},
                          Case{Status::Ok, kept, {Status::Ok, kept}},
                          Case{Status::Failed, {}, {Status::Failed, {}}}}) {
        SCOPED_TRACE(static_cast<int>(c.keyringSays));
        test::ScriptedSecretStore keyring;
        FallbackSecretStore store(keyring, files);
        std::optional<ReadResult> result;
        store.Read(kCamera, [&](const ReadResult& answer) { result = answer; });
        keyring.Answer(c.keyringSays, c.keyringHas);
        ASSERT_TRUE(test::WaitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->status, c.answer.status);
        EXPECT_EQ(result->secrets, c.answer.secrets);

        store.Write(kCamera, CameraSecrets{std::nullopt, QStringLiteral("typed")});
        EXPECT_EQ(keyring.writes.size(), 1u); // the keyring's, never the user's file
    }
}

TEST(SecretsFileFormat, KeysWithAnyCharacterComeBackWhole) {
    for (const QString& key :
         {QStringLiteral("http://cam/a=b c/axis-cgi/mjpg/video.cgi"),
          QStringLiteral("#http://cam%41/ü\t/video.cgi"),
          QStringLiteral("http://u:***@cam/x:login"), QStringLiteral("http://cam:ftp-password")}) {
        SCOPED_TRACE(key.toStdString());
        const QByteArray file = Line(key, SecretPart::Login, kLoginJson) +
                                Line(key, SecretPart::FtpPassword, "pw=with=equals");
        EXPECT_EQ(file.count('\n'), 2);
        const std::vector<SecretsLine> lines = ParseSecretsFile(file);
        EXPECT_EQ(FindSecretText(lines, key, SecretPart::Login), kLoginJson);
        EXPECT_EQ(FindSecretText(lines, key, SecretPart::FtpPassword),
                  QStringLiteral("pw=with=equals"));
        for (const SecretsLine& line : lines)
            EXPECT_TRUE(line.fault.isEmpty()) << line.fault.toStdString();
    }
}

TEST(SecretsFileFormat, ReplacingKeepsOtherLinesAndItsPlace) {
    const QByteArray before = "# my cameras\n" + Line(kCamera, SecretPart::FtpPassword, "one") +
                              Line("http://yard", SecretPart::FtpPassword, "yard") +
                              Line(kCamera.toUpper(), SecretPart::FtpPassword, "two") +
                              "not an entry\n";
    const QByteArray after = WithEntry(ParseSecretsFile(before),
                                       SecretsEntry{kCamera, SecretPart::FtpPassword, "three"});
    EXPECT_EQ(after, "# my cameras\n" + Line(kCamera, SecretPart::FtpPassword, "three") +
                         Line("http://yard", SecretPart::FtpPassword, "yard") + "not an entry\n");
    bool removed = false;
    EXPECT_EQ(WithoutEntry(ParseSecretsFile(after), kCamera, SecretPart::FtpPassword, &removed),
              "# my cameras\n" + Line("http://yard", SecretPart::FtpPassword, "yard") +
                  "not an entry\n");
    EXPECT_TRUE(removed);
}

TEST(SecretsFileFormat, FaultyLinesSayWhyWithoutQuotingThem) {
    struct Case {
        QByteArray line;
        const char* why;
    };
    for (const Case& c :
         {Case{"secret-without-equals", "no '='"}, Case{"http://cam:login = {}", "blank"},
          Case{"http://cam%4:login=x", "two hex digits"},
          Case{"http://cam:password=x", "ends neither"}, Case{":login=x", "no camera key"},
          Case{"http://cam:login=\xff\xfe", "not UTF-8"}}) {
        SCOPED_TRACE(c.line.toStdString());
        const std::vector<SecretsLine> lines = ParseSecretsFile(c.line + "\r\n");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_FALSE(lines[0].entry);
        EXPECT_TRUE(lines[0].fault.contains(QLatin1String(c.why))) << lines[0].fault.toStdString();
    }
    EXPECT_FALSE(WhyNotStorable(SecretsEntry{kCamera, SecretPart::FtpPassword, "a\nb"}).isEmpty());
}

TEST(CredentialNames, AreFileNamesOfLettersDigitsDotsDashesAndEscapes) {
    EXPECT_EQ(CredentialName(kCamera, SecretPart::Login),
              QStringLiteral("http_3A_2F_2Fdoor_3A8080_2Faxis-cgi_2Fmjpg_2Fvideo.cgi.login"));
    EXPECT_EQ(CredentialName(QStringLiteral("http://Cam_1/ü"), SecretPart::FtpPassword),
              QStringLiteral("http_3A_2F_2Fcam_5F1_2F_C3_BC.ftp-password"));
    EXPECT_EQ(CredentialName(QStringLiteral("http://") + QString(300, u'a'), SecretPart::Login),
              QString());
}

} // namespace
} // namespace qb::keyring
