#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/imaging/atomic_file.h"

namespace qb::imaging {
namespace {

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(AtomicFile, WritesANewFileAndLeavesNothingElse) {
    QTemporaryDir dir;
    const QString path = dir.filePath("image.jpg");
    const QByteArray bytes(100000, 'x');
    ASSERT_TRUE(WriteFileAtomically(path, bytes).Ok());
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_EQ(Entries(dir.path()), QStringList{"image.jpg"});
}

TEST(AtomicFile, ReplacesAnExistingFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("image.jpg");
    ASSERT_TRUE(WriteFileAtomically(path, QByteArray(5000, 'a')).Ok());
    ASSERT_TRUE(WriteFileAtomically(path, "short").Ok());
    EXPECT_EQ(ReadAll(path), "short");
    EXPECT_EQ(Entries(dir.path()), QStringList{"image.jpg"});
}

TEST(AtomicFile, FailuresWriteNothingAndKeepWhatWasThere) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken"));
    ASSERT_TRUE(WriteFileAtomically(dir.filePath("taken/inside.txt"), "kept").Ok());
    struct Case {
        const char* name;
        QString path;
    } cases[] = {
        {"MissingFolder", dir.filePath("missing/image.jpg")},
        {"PathIsAFolder", dir.filePath("taken")},
        {"NoFileName", dir.path() + "/"},
        {"Empty", QString()},
        {"NameTooLong", dir.filePath(QString(300, 'n'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WriteResult result = WriteFileAtomically(c.path, "new bytes");
        EXPECT_FALSE(result.Ok());
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(Entries(dir.path()), QStringList{"taken"});
        EXPECT_EQ(Entries(dir.filePath("taken")), QStringList{"inside.txt"});
        EXPECT_EQ(ReadAll(dir.filePath("taken/inside.txt")), "kept");
    }
}

TEST(AtomicFile, WritesAnEmptyFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("empty");
    ASSERT_TRUE(WriteFileAtomically(path, QByteArray()).Ok());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFile(path).size(), 0);
}

} // namespace
} // namespace qb::imaging
