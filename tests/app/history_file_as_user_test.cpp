// The history file written by a user whom file permissions bind (root's are
// not checked), through a small program run as that user.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs the writer as this user, or as nobody when this is root.
int RunWriter(const QString& path, const QStringList& entries) {
    QStringList args{path};
    args += entries;
    QProcess writer;
    if (::geteuid() == 0) {
        args.prepend(QStringLiteral(QB_HISTORY_WRITER));
        args.prepend(QStringLiteral("--clear-groups"));
        args.prepend(QStringLiteral("--regid=%1").arg(kNobody));
        args.prepend(QStringLiteral("--reuid=%1").arg(kNobody));
        writer.start(QStandardPaths::findExecutable("setpriv"), args);
    } else {
        writer.start(QStringLiteral(QB_HISTORY_WRITER), args);
    }
    if (!writer.waitForFinished(30000))
        return -1;
    return writer.exitStatus() == QProcess::NormalExit ? writer.exitCode() : -1;
}

void Own(const QString& path, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(name.constData(), kNobody, kNobody), 0) << path.toStdString();
    }
    ASSERT_EQ(::chmod(name.constData(), mode), 0) << path.toStdString();
}

} // namespace

TEST(HistoryFileAsUser, AReadOnlyFolderWithAWritableFileIsWrittenInPlace) {
    if (::geteuid() == 0 && QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "running as root without setpriv to become another user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Own(dir.path(), 0755);
    struct Case {
        const char* what;
        bool folderWritable;
        const char* file; // nullptr: no file before the write
        bool fileWritable;
        QByteArray after;
    } cases[] = {
        {"writable folder and file", true, "old\n", true, "new\nlist\n"},
        {"writable folder, no file", true, nullptr, true, "new\nlist\n"},
        {"read-only folder, writable file", false, "old\n", true, "new\nlist\n"},
        {"read-only folder, writable empty file", false, "", true, "new\nlist\n"},
        {"read-only folder, no file", false, nullptr, true, "<missing>"},
        {"read-only folder and file", false, "old\n", false, "old\n"},
        {"writable folder, read-only file", true, "old\n", false, "old\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.filePath(QString::number(n++));
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString path = folder + "/urls_used.cam";
        if (c.file) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
            f.close();
            Own(path, c.fileWritable ? 0644 : 0444);
        }
        Own(folder, c.folderWritable ? 0755 : 0555);

        EXPECT_EQ(RunWriter(path, {"new", "list"}), 0);
        EXPECT_EQ(ReadAll(path), c.after);
        const QStringList left =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_EQ(left, c.file || c.folderWritable ? QStringList{"urls_used.cam"} : QStringList{})
            << "no temporary file is left";
        Own(folder, 0755); // so that the folder can be removed
    }
}
