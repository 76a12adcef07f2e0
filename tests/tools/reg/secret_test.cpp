// quillbeam-reg secret: the secrets file written from standard input, run as
// the user runs it, and read back as quillbeam-capture reads it.
#include "platform/keyring/file_secrets.h"
#include "platform/registry/store.h"
#include "settings/settings_store.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace qb::reg {
namespace {

const QString kCamera = QStringLiteral("http://door:8080/axis-cgi/mjpg/video.cgi");

// A run that never started, timed out or crashed has status -1, and the first two also leave both
// outputs empty. A test that expects 0 or 2 then fails without a separate check.
struct ToolRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// lstat reports on a symbolic link itself, not on its target. The mask keeps the set-id and sticky
// bits beside the nine permission bits, so a comparison with 0600 is exact.
mode_t ModeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

class SecretCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tool refuses a secret for a camera without stored settings, so the key must exist
        // before the first run. The store is local and is gone again before a test starts the
        // tool.
        registry::Store store(Folder() + "/registry.sqlite");
        registry::Key camera;
        ASSERT_EQ(store.CreateKey(registry::HKEY_CURRENT_USER,
                                  settings::kProductKeyPath.toString() + u'\\' + kCamera, camera),
                  registry::Status::ERROR_SUCCESS);
    }

    QString Folder() const { return home_.path() + "/quillbeam"; }
    QString SecretsPath() const { return Folder() + "/secrets"; }

    ToolRun Tool(const QStringList& args, const QByteArray& input) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the tool at the temporary directory, so that it works in the same folder that
        // Folder() names and not in the user's own.
        env.insert("XDG_CONFIG_HOME", home_.path());
        tool.setProcessEnvironment(env);
        tool.start(QB_REG_TOOL, args);
        ToolRun run;
        if (!tool.waitForStarted(10000))
            return run;
        tool.write(input);
        // Closing the channel signals the end of input, without which a password that has no line
        // end could not be known to be complete.
        tool.closeWriteChannel();
        // Returning here destroys the QProcess, which kills a tool that is still running.
        if (!tool.waitForFinished(30000))
            return run;
        run.out = tool.readAllStandardOutput();
        run.err = tool.readAllStandardError();
        run.status = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
        return run;
    }

    // Read hands its answer to a callback, so this waits until one has arrived. If none does, the
    // status counts as Failed and empty secrets are returned; the empty optional is not
    // dereferenced.
    keyring::CameraSecrets ReadBack(const QString& cameraKey = kCamera) {
        keyring::FileSecrets secrets(keyring::SecretSources{{}, SecretsPath()});
        std::optional<keyring::ReadResult> result;
        secrets.Read(cameraKey, [&](const keyring::ReadResult& answer) { result = answer; });
        EXPECT_TRUE(test::WaitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result ? result->status : keyring::Status::Failed, keyring::Status::Ok);
        return result ? result->secrets : keyring::CameraSecrets{};
    }

    QByteArray FileBytes() {
        QFile file(SecretsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir home_;
};

TEST_F(SecretCommandTest, SetTakesTheSecretFromStandardInputIntoAPrivateFile) {
    const ToolRun login = Tool({"secret", "set", kCamera, "login"}, "admin\np=ss \"w\"\n");
    ASSERT_EQ(login.status, 0) << login.err.toStdString();
    EXPECT_TRUE(login.out.contains("login of " + kCamera.toUtf8()));
    EXPECT_FALSE(login.out.contains("p=ss") || login.err.contains("p=ss"));
    // No line end after the last line: as `printf %s` gives it.
    const ToolRun ftp = Tool({"secret", "set", kCamera.toUpper(), "ftp"}, " upload pass ");
    ASSERT_EQ(ftp.status, 0) << ftp.err.toStdString();

    EXPECT_EQ(ModeOf(SecretsPath()), 0600u);
    EXPECT_EQ(ModeOf(Folder()), 0700u);
    // The FTP password was set under the upper-case URL and is read under kCamera, so both
    // spellings must lead to the same entry.
    const keyring::CameraSecrets secrets = ReadBack();
    EXPECT_EQ(secrets.login, (keyring::Login{"admin", "p=ss \"w\""}));
    EXPECT_EQ(secrets.ftpPassword, QStringLiteral(" upload pass "));
    // The leading dot makes such names hidden: without QDir::Hidden the list would be empty even
    // with a temporary file left behind.
    EXPECT_TRUE(QDir(Folder()).entryList({".secrets-*"}, QDir::Hidden | QDir::Files).isEmpty());
}

TEST_F(SecretCommandTest, SetReplacesTheEntryAndKeepsTheRestOfTheFile) {
    ASSERT_EQ(Tool({"secret", "set", kCamera, "ftp"}, "first\n").status, 0);
    QFile file(SecretsPath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("# a note of mine\n");
    file.close();
    ASSERT_EQ(Tool({"secret", "set", kCamera, "ftp"}, "second\n").status, 0);
    // A single match shows that the second set replaced the entry instead of adding another.
    EXPECT_EQ(FileBytes().count(":ftp-password="), 1);
    EXPECT_TRUE(FileBytes().endsWith("# a note of mine\n"));
    EXPECT_EQ(ReadBack().ftpPassword, QStringLiteral("second"));

    ASSERT_EQ(Tool({"secret", "remove", kCamera, "ftp"}, {}).status, 0);
    // Compared byte for byte, so the removed entry may not leave even a blank line behind.
    EXPECT_EQ(FileBytes(), "# a note of mine\n");
    EXPECT_EQ(Tool({"secret", "remove", kCamera, "ftp"}, {}).status, 2);
}

TEST_F(SecretCommandTest, RefusalsWriteNothing) {
    struct Case {
        QStringList args;
        QByteArray input;
        const char* says;
    };
    const QString unknown = QStringLiteral("http://yard/axis-cgi/mjpg/video.cgi");
    for (const Case& c : {
             Case{{"secret", "set", kCamera, "ftp", "pass-in-argv"},
                  "x\n",
                  "comes from standard input"},
             Case{{"secret", "set", kCamera, "password"}, "x\n", "login or ftp"},
             Case{{"secret", "set", unknown, "ftp"}, "x\n", "no camera's settings are stored"},
             Case{{"secret", "set", kCamera, "login"}, "admin\n", "ended before the login"},
             Case{{"secret", "set", kCamera, "login"}, "\npw\n", "needs a user line"},
             Case{{"secret", "set", kCamera, "ftp"}, "\n", "no FTP password"},
         }) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun run = Tool(c.args, c.input);
        EXPECT_NE(run.status, 0);
        // A nonzero status would also fit a tool that never started. Its err would be empty, so
        // the message is what proves the refusal.
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(SecretsPath()));
    }
}

TEST_F(SecretCommandTest, AFileOpenToOthersIsMadePrivateAndALinkIsLeftAlone) {
    ASSERT_EQ(Tool({"secret", "set", kCamera, "ftp"}, "first\n").status, 0);
    ASSERT_EQ(::chmod(QFile::encodeName(SecretsPath()).constData(), 0644), 0);
    // Sets the login and not the FTP password, so that reading back "first" below shows the old
    // content survived the change of mode.
    const ToolRun loose = Tool({"secret", "set", kCamera, "login"}, "admin\npw\n");
    ASSERT_EQ(loose.status, 0) << loose.err.toStdString();
    EXPECT_TRUE(loose.err.contains("was open to others")) << loose.err.toStdString();
    EXPECT_EQ(ModeOf(SecretsPath()), 0600u);
    EXPECT_EQ(ReadBack().ftpPassword, QStringLiteral("first"));

    const QString target = home_.path() + "/elsewhere";
    ASSERT_TRUE(QFile::rename(SecretsPath(), target));
    ASSERT_TRUE(QFile::link(target, SecretsPath()));
    const ToolRun linked = Tool({"secret", "set", kCamera, "ftp"}, "second\n");
    EXPECT_EQ(linked.status, 2);
    EXPECT_TRUE(linked.err.contains("symbolic link")) << linked.err.toStdString();
    // Renaming a new file over the link would turn it into a plain file, so the link must still be
    // there with its old target.
    EXPECT_EQ(QFile::symLinkTarget(SecretsPath()), target);
}

} // namespace
} // namespace qb::reg
