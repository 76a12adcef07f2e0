#include "app/history_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

TEST(HistoryFile, OnlyARegularFileIsReadAndWithoutWaiting) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString fifoLink = dir.filePath("fifo-link");
    ASSERT_TRUE(QFile::link(fifo, fifoLink));
    const QString zeroLink = dir.filePath("zero-link");
    ASSERT_TRUE(QFile::link("/dev/zero", zeroLink));
    const QString fileLink = dir.filePath("file-link");
    WriteRaw(dir.filePath("file"), "cam1\ncam2\n");
    ASSERT_TRUE(QFile::link(dir.filePath("file"), fileLink));
    // A FIFO without a writer would block the reader for ever; /dev/zero would
    // never end. Both give nothing, at once.
    EXPECT_TRUE(ReadHistoryFile(fifo).isEmpty());
    EXPECT_TRUE(ReadHistoryFile(fifoLink).isEmpty());
    EXPECT_TRUE(ReadHistoryFile(zeroLink).isEmpty());
    EXPECT_EQ(ReadHistoryFile(fileLink), (QList<QByteArray>{"cam1", "cam2"}));
}

TEST(HistoryFile, OfALargerFileTheLinesWithinTheBoundsAreRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("urls_used.cam");
    QByteArray lines;
    for (int i = 0; lines.size() <= kMaxHistoryBytes; ++i)
        lines += QByteArray("camera-") + QByteArray::number(i) + ".example.net:8080\n";
    const QByteArray longLine(kMaxHistoryBytes + 1000, 'x');
    const struct {
        const char* what;
        QByteArray file;
        QByteArray read; // the part of it that is read
    } cases[] = {
        {"lines", lines, lines.left(lines.lastIndexOf('\n', kMaxHistoryBytes - 1) + 1)},
        {"one endless line", longLine, longLine.left(kMaxHistoryBytes)},
        {"exactly the bound", lines.left(kMaxHistoryBytes), lines.left(kMaxHistoryBytes)},
        {"line feeds alone", QByteArray(kMaxHistoryEntries + 10, '\n'),
         QByteArray(kMaxHistoryEntries, '\n')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteRaw(path, c.file);
        EXPECT_EQ(ReadHistoryFile(path), HistoryEntries(c.read));
    }
}

TEST(HistoryFile, WriterReplacesOnlyARegularFile) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString fifoLink = dir.filePath("fifo-link");
    ASSERT_TRUE(QFile::link(fifo, fifoLink));
    const QString dangling = dir.filePath("dangling");
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere/urls_used.cam"), dangling));
    ASSERT_TRUE(QDir().mkdir(dir.filePath("elsewhere")));
    for (const QString& path : {fifo, fifoLink, dangling}) {
        SCOPED_TRACE(path.toStdString());
        WriteHistoryFile(path, {"cam"});
    }
    EXPECT_FALSE(QFileInfo(fifo).isFile()) << "the FIFO is still a FIFO";
    EXPECT_TRUE(QFileInfo(fifoLink).isSymLink());
    EXPECT_FALSE(QFile::exists(dir.filePath("elsewhere/urls_used.cam")));

    // A link to a regular file: the file it leads to is replaced.
    WriteRaw(dir.filePath("file"), "old\n");
    const QString fileLink = dir.filePath("file-link");
    ASSERT_TRUE(QFile::link(dir.filePath("file"), fileLink));
    WriteHistoryFile(fileLink, {"new"});
    EXPECT_TRUE(QFileInfo(fileLink).isSymLink());
    EXPECT_EQ(ReadAll(dir.filePath("file")), QByteArray("new\n"));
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
