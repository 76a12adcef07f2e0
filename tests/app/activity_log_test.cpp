// The activity log's file: where it is, who may read it, how it stays small,
// and that a log that cannot be written costs nothing but its lines.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/activity_log.h"
#include "app/log_file.h"

namespace qb::app {
namespace {

QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Keeps only the nine permission bits. A path that cannot be examined gives 0, which matches none
// of the expected modes.
mode_t Mode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// Puts the variable back when the test ends, even if an assertion leaves it early. Whether it was
// set is kept apart from its value, because qgetenv gives an empty array for an unset variable as
// well as for an empty one.
class EnvironmentVariable {
public:
    explicit EnvironmentVariable(const char* name)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {}
    ~EnvironmentVariable() {
        if (wasSet_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool wasSet_;
    QByteArray saved_;
};

TEST(ActivityLog, LivesInTheStateFolder) {
    EnvironmentVariable state("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/tmp/state-here");
    EXPECT_EQ(DefaultActivityLogPath(), "/tmp/state-here/quillbeam/quillbeam.log");
    // A relative path here counts as if the variable were not set, so the result equals that of
    // the unset case below.
    qputenv("XDG_STATE_HOME", "relative/ignored");
    EXPECT_EQ(DefaultActivityLogPath(), QDir::homePath() + "/.local/state/quillbeam/quillbeam.log");
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(DefaultActivityLogPath(), QDir::homePath() + "/.local/state/quillbeam/quillbeam.log");
}

TEST(ActivityLog, FileIsPrivateInAPrivateFolderAndHoldsTimedLinesOfTheProgramOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state/quillbeam/quillbeam.log");
    {
        // The log lives in its own block, so it is already closed when the file is examined.
        ActivityLog log(path);
        log.Take(QtInfoMsg, "quillbeam.capture", "saved door.jpg");
        // The carriage return and the line feed each become a space, hence the two spaces expected
        // below. Otherwise one message would take up two lines of the log.
        log.Take(QtWarningMsg, "quillbeam.ftp", "refused\r\nby the server");
        // Only categories under the program's own prefix are kept, so this message and the one
        // without a category leave no line.
        log.Take(QtWarningMsg, "qt.qpa.fonts", "not the program's");
        log.Take(QtInfoMsg, nullptr, "no category");
        log.Flush();
    }
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Mode(dir.filePath("state/quillbeam")), 0700u);
    // Neither folder existed before, so the parent the log had to create must be private too.
    EXPECT_EQ(Mode(dir.filePath("state")), 0700u);
    const QStringList lines = ReadText(path).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << ReadText(path).toStdString();
    const QRegularExpression timed(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )");
    for (const QString& line : lines)
        EXPECT_TRUE(timed.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(lines[0].endsWith(" capture: saved door.jpg")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" ftp warning: refused  by the server"))
        << lines[1].toStdString();
}

TEST(ActivityLog, AFileLeftReadableByOthersBecomesPrivate) {
    QTemporaryDir dir;
    const QString path = dir.filePath("quillbeam.log");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older line\n");
    old.close();
    // The mode is set explicitly, so the starting point does not depend on the umask of the
    // machine.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    LogFile file(path, {});
    ASSERT_TRUE(file.Append("a new line\n"));
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(ReadText(path), "an older line\na new line\n") << "appended, nothing lost";
}

TEST(ActivityLog, RotatesThroughAFewFilesOfAFixedSize) {
    QTemporaryDir dir;
    const QString path = dir.filePath("quillbeam.log");
    // At most 100 bytes per file and two older files beside the current one.
    LogFile file(path, LogFileLimits{100, 2});
    QStringList written;
    for (int i = 0; i < 40; ++i) {
        // The number is padded to two digits, so a line is 28 bytes long. Three lines make 84
        // bytes and a fourth would make 112, so a file holds three.
        const QString line =
            QStringLiteral("line %1 of the activity log\n").arg(i, 2, 10, QChar('0'));
        ASSERT_TRUE(file.Append(line.toUtf8()));
        written << line;
    }
    EXPECT_TRUE(QFileInfo::exists(path + ".1"));
    EXPECT_TRUE(QFileInfo::exists(path + ".2"));
    EXPECT_FALSE(QFileInfo::exists(path + ".3")) << "no more than two older files";
    for (const QString& name : {path, path + ".1", path + ".2"}) {
        EXPECT_LE(QFileInfo(name).size(), 100) << name.toStdString();
        EXPECT_EQ(Mode(name), 0600u) << name.toStdString();
    }
    // Oldest to newest, the kept files are the end of what was written, whole lines.
    const QString kept = ReadText(path + ".2") + ReadText(path + ".1") + ReadText(path);
    // Comparing with the end of everything written catches a lost line, a split line and a wrong
    // file order at once.
    EXPECT_TRUE(written.join(QString()).endsWith(kept)) << kept.toStdString();
    // The two older files hold three lines each, and the current one adds at least what was
    // written last.
    EXPECT_GE(kept.count('\n'), 6);
}

TEST(ActivityLog, ALogThatCannotBeWrittenDropsItsLinesAndNothingElse) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Three ways to fail: the folder cannot be created, the path cannot be opened as a file, and
    // on Linux the device opens but refuses writes as if the disk were full.
    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"its folder is a file", dir.filePath("not-a-folder/quillbeam/quillbeam.log")},
        {"the path is a folder", dir.path()},
        {"a device", "/dev/full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogFile file(c.path, {});
        // LogFile reports the failure to its caller, while ActivityLog below has to swallow it.
        EXPECT_FALSE(file.Append("dropped\n"));
        ActivityLog log(c.path);
        // Three times the queue's limit, so the queue is pushed past its bound while nothing can
        // be written. The test passes only if Take and Flush still return.
        for (int i = 0; i < 3 * int(ActivityLog::kMaxQueuedLines); ++i)
            log.Take(QtInfoMsg, "quillbeam.capture", "a line nobody keeps");
        log.Flush();
    }
    // The file standing in the folder's place must not have been written to.
    EXPECT_EQ(ReadText(blocker.fileName()), "");
}

} // namespace
} // namespace qb::app
