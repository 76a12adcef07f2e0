#include "app/history_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qb::app;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(HistoryFile, ReaderAsTable) {
    const QByteArray l297(297, 'a'), l298(298, 'b'), l299(299, 'c');
    struct Case {
        const char* name;
        QByteArray file;
        QList<QByteArray> entries;
    } cases[] = {
        {"lf lines", "cam1:80\ncam2\n", {"cam1:80", "cam2"}},
        {"crlf lines", "cam1:80\r\ncam2\r\n", {"cam1:80", "cam2"}},
        {"no final lf", "cam1\ncam2", {"cam1", "cam2"}},
        {"empty line", "a\n\nb\n", {"a", "", "b"}},
        {"space cuts", "host:8080 extra\n", {"host:8080"}},
        {"leading space", " host\n", {""}},
        {"high byte cuts", "caf\xc3\xa9.example\n", {"caf"}},
        {"tab and nul cut", QByteArray("a\tb\nc\0d\n", 8), {"a", "c"}},
        {"297 bytes whole", l297 + "\n", {l297}},
        {"298 bytes then lf", l298 + "\n", {l298, ""}},
        {"299 bytes in pieces", l299 + "\n", {l299.left(298), "c"}},
        {"duplicates stay", "x\nx\n", {"x", "x"}},
        {"empty file", "", {}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        QString path = dir.filePath("urls_used.cam");
        WriteRaw(path, c.file);
        EXPECT_EQ(ReadHistoryFile(path), c.entries) << c.name;
    }
    EXPECT_TRUE(ReadHistoryFile(dir.filePath("missing.cam")).isEmpty());
    EXPECT_TRUE(ReadHistoryFile(dir.path()).isEmpty()) << "a folder reads as nothing";
}

TEST(HistoryFile, WriterIsLineFeedOnlyInListOrder) {
    QTemporaryDir dir;
    QString path = dir.filePath("urls_used.cam");
    WriteHistoryFile(path, {"", "A", "b:81"});
    EXPECT_EQ(ReadAll(path), QByteArray("\nA\nb:81\n"));
    WriteHistoryFile(path, {});
    EXPECT_EQ(ReadAll(path), QByteArray());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"urls_used.cam"})
        << "no temporary file left behind";
}

TEST(HistoryFile, UnwritablePathIsSilentAndKeepsNothingHalfWritten) {
    QTemporaryDir dir;
    QString blocked = dir.filePath("urls_used.cam");
    ASSERT_TRUE(QDir().mkdir(blocked)); // a folder where the file should be
    WriteHistoryFile(blocked, {"a"});
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    WriteHistoryFile(dir.filePath("no/such/folder/urls_used.cam"), {"a"});
    EXPECT_FALSE(QFile::exists(dir.filePath("no")));
}

TEST(HistoryFile, PathFromCurrentDirectory) {
    EXPECT_EQ(FormHistoryPath("/home/user"), "/home/user/urls_used.cam");
    EXPECT_EQ(FormHistoryPath("/"), "//urls_used.cam");
    EXPECT_EQ(FormHistoryPath("/" + QByteArray(253, 'd')).size(), 254 + 14);
    EXPECT_TRUE(FormHistoryPath("/" + QByteArray(254, 'd')).isEmpty())
        << "255 bytes and a terminator do not fit: no history in that run";
}
