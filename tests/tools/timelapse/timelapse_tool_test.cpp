#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/platform/video/ffprobe.h"

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun RunTool(const QStringList& args) {
    QProcess tool;
    tool.start(QB_TIMELAPSE_TOOL, args);
    ToolRun run;
    if (!tool.waitForFinished(60000))
        return run;
    run.exitCode = tool.exitCode();
    run.out = QString::fromLocal8Bit(tool.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(tool.readAllStandardError());
    return run;
}

class TimelapseTool : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Folder()));
        for (int i = 0; i < 12; ++i) {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(QColor(i * 20, 100, 200 - i * 10));
            ASSERT_TRUE(image.save(Folder() + QString("/cam-%1.jpg").arg(i, 2, 10, QChar('0'))));
        }
        QFile damaged(Folder() + "/cam-05b.jpg");
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("\xff\xd8\xff not the rest");
        QFile other(Folder() + "/notes.txt");
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("not a still");
    }
    QString Folder() const { return dir.filePath("stills"); }
    QTemporaryDir dir;
};

TEST_F(TimelapseTool, AFolderIsItsJpgFilesInNameOrder) {
    const QString film = dir.filePath("day.mp4");
    const ToolRun run = RunTool({"--fps", "6", "-o", film, Folder()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), film + ": 12 frames at 6 fps, 64x48; 1 skipped")
        << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("skipped " + Folder() + "/cam-05b.jpg")) << run.err.toStdString();
    const qb::test::FilmProbe probe = qb::test::ProbeFilm(film);
    EXPECT_EQ(probe.frames, 12);
    EXPECT_EQ(probe.frameRate, "6/1");
}

TEST_F(TimelapseTool, FilesAndFoldersMayBeMixed) {
    const QString film = dir.filePath("mixed.mp4");
    const ToolRun run =
        RunTool({"-o", film, Folder() + "/cam-03.jpg", Folder(), Folder() + "/cam-00.jpg"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(qb::test::ProbeFilm(film).frames, 14);
    EXPECT_EQ(qb::test::ProbeFilm(film).frameRate, "25/1");
}

TEST_F(TimelapseTool, WrongUseIsRefusedWithTheUsage) {
    const QString film = dir.filePath("x.mp4");
    const QList<QStringList> wrong = {{Folder()},
                                      {"-o", film},
                                      {"--fps", "0", "-o", film, Folder()},
                                      {"--fps", "many", "-o", film, Folder()},
                                      {"--fast", "-o", film, Folder()},
                                      {"-o"}};
    for (const QStringList& args : wrong) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains("Usage: quillbeam-timelapse"));
    }
    EXPECT_FALSE(QFile::exists(film));
    const ToolRun empty = RunTool({"-o", film, dir.filePath("nothing-here")});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_FALSE(QFile::exists(film));
}

} // namespace
