/*
 * Makes real films from small generated JPEGs in a temporary folder and checks both the returned
 * result and the file on disk. The fixture's helpers write good and broken stills and hand back
 * their paths, which go to MakeFilm in film order. Finished films are then decoded by ffprobe, so
 * the checks on size, rate and frame count do not rest on MakeFilm's own report. Failing runs are
 * checked for what they say or leave behind.
 */
#include "platform/video/make_film.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/platform/video/ffprobe.h"

namespace qb::video {
namespace {

class FilmTest : public ::testing::Test {
protected:
    // A still with a moving bar, so that frames differ.
    QString Still(const QString& name, QSize size, int n, int quality = 90) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 160));
        QPainter painter(&image);
        // The bar moves 3 pixels per still and is an eighth of the width: in a 160 pixel still, n
        // = 39 puts it at x = 117, 20 pixels wide.
        painter.fillRect((n * 3) % size.width(), 0, size.width() / 8, size.height(), Qt::yellow);
        painter.end();
        const QString path = dir.filePath(name);
        // EXPECT and not ASSERT, because ASSERT returns without a value and compiles only in void
        // functions.
        EXPECT_TRUE(image.save(path, "JPEG", quality));
        return path;
    }
    QString Garbage(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The file is flushed and closed as it goes out of scope, so the bytes are on disk before
        // the caller uses the path.
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(FilmTest, EveryReadableStillIsOneFrameAtTheRateAndSizeOfTheFirst) {
    std::vector<QString> stills;
    for (int i = 0; i < 40; ++i)
        stills.push_back(Still(QString("s%1.jpg").arg(i, 3, 10, QChar('0')), {160, 120}, i));
    // Another size, scaled to the first's; a still cut short in its header; no file at all.
    stills.insert(stills.begin() + 10, Still("large.jpg", {320, 200}, 10));
    QByteArray cut;
    {
        // Index 3 is still s003.jpg here, as the only insertion so far was at 10.
        QFile whole(stills[3]);
        whole.open(QIODevice::ReadOnly);
        cut = whole.read(40);
    }
    stills.insert(stills.begin() + 20, Garbage("cut.jpg", cut));
    stills.insert(stills.begin() + 30, dir.filePath("missing.jpg"));
    // A start of picture and nothing after it: the stills after it still count.
    stills.insert(stills.begin() + 5, Garbage("soi.jpg", "\xff\xd8\xff not the rest"));
    // Filled by the skip callback in the order the stills are met. The insertion at 5 came last
    // but stands before the other two, so soi.jpg is expected first.
    QStringList skipped;
    int lastDone = 0;
    const FilmResult result = MakeFilm(
        stills, dir.filePath("day.mp4"), {.fps = 12}, [&](int done, int) { lastDone = done; },
        [&](const QString& path, const QString&) { skipped << QFileInfo(path).fileName(); });

    ASSERT_TRUE(result.Ok()) << result.failure->toStdString();
    // The 40 numbered stills and large.jpg.
    EXPECT_EQ(result.frames, 41);
    EXPECT_EQ(result.skipped, 3);
    EXPECT_EQ(skipped, (QStringList{"soi.jpg", "cut.jpg", "missing.jpg"}));
    // Progress counts skipped stills too: 41 frames and 3 skipped make 44.
    EXPECT_EQ(lastDone, 44);
    const test::FilmProbe probe = test::ProbeFilm(dir.filePath("day.mp4"));
    ASSERT_TRUE(probe.error.isEmpty()) << probe.error.toStdString();
    EXPECT_EQ(probe.codec, "h264");
    EXPECT_EQ(probe.frameRate, "12/1");
    EXPECT_EQ(probe.width, 160);
    EXPECT_EQ(probe.height, 120);
    EXPECT_EQ(probe.frames, 41);
    EXPECT_FALSE(QFile::exists(dir.filePath(".day.mp4.part")));
}

TEST_F(FilmTest, AnOddSizedFirstStillGivesTheEvenSizeBelowIt) {
    const std::vector<QString> stills = {Still("a.jpg", {101, 75}, 0),
                                         Still("b.jpg", {101, 75}, 1)};
    // The empty options leave the rate at its default, which the probe below expects to be 25.
    const FilmResult result = MakeFilm(stills, dir.filePath("odd.mp4"), {});
    ASSERT_TRUE(result.Ok()) << result.failure->toStdString();
    const test::FilmProbe probe = test::ProbeFilm(dir.filePath("odd.mp4"));
    EXPECT_EQ(probe.width, 100);
    EXPECT_EQ(probe.height, 74);
    EXPECT_EQ(probe.frameRate, "25/1");
    EXPECT_EQ(probe.frames, 2);
}

TEST_F(FilmTest, NoReadableStillMakesNoFilmAndLeavesNothing) {
    const QString film = dir.filePath("none.mp4");
    // A film already stands under the target name, and its bytes must survive the failed run.
    Garbage("none.mp4", "an older film of the user's");
    const FilmResult result =
        MakeFilm({Garbage("a.jpg", "not a picture"), dir.filePath("gone.jpg")}, film, {});
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.skipped, 2);
    QFile kept(film);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "an older film of the user's");
    // Hidden is needed because entryList otherwise leaves out names that start with a dot, such as
    // the .day.mp4.part looked for above.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(".part").size(), 0);
}

TEST_F(FilmTest, AFilmThatCannotBeWrittenSaysWhy) {
    const FilmResult result =
        MakeFilm({Still("a.jpg", {64, 48}, 0)}, dir.filePath("no/such/folder/x.mp4"), {});
    // ASSERT ends the test here on success, so the failure text is read only when there is one.
    ASSERT_FALSE(result.Ok());
    EXPECT_TRUE(result.failure->contains("cannot write")) << result.failure->toStdString();
}

} // namespace
} // namespace qb::video
