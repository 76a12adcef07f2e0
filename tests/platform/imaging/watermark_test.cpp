/*
 * Checks how a watermark gets from a file to the canvas: ReadPicture and LoadPicture load it
 * within limits, KeyedPicture turns a colour range transparent, and DrawPicture paints it.
 * KeptWatermark joins loading and keying and holds on to the result; since a kept picture looks
 * like a fresh one, its Reads and Keyings counters are what tell them apart. The file tests work
 * in temporary folders, and those of KeptWatermark set modification times themselves, so they
 * needn't wait for a file to age.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QDateTime>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/imaging/watermark.h"

namespace qb::imaging {
namespace {

// One row: the channel values a key is checked against.
QImage Row(std::initializer_list<QRgb> pixels) {
    QImage image(static_cast<int>(pixels.size()), 1, QImage::Format_RGB32);
    int x = 0;
    for (QRgb p : pixels)
        image.setPixel(x++, 0, p);
    return image;
}

// Counts a pixel as keyed when its alpha is exactly 0; a partly transparent one gives false.
std::vector<bool> Transparent(const QImage& keyed) {
    std::vector<bool> out;
    for (int x = 0; x < keyed.width(); ++x)
        out.push_back(qAlpha(keyed.pixel(x, 0)) == 0);
    return out;
}

TEST(ColorKey, KeysPixelsWithEveryChannelInsideTheRangeBothEndsIncluded) {
    const QImage picture = Row({qRgb(250, 250, 250), qRgb(255, 255, 255), qRgb(249, 255, 255),
                                qRgb(255, 249, 255), qRgb(255, 255, 249), qRgb(10, 20, 30)});
    // The key holds three lows, then three highs, in red, green, blue order. The third to fifth
    // pixels each miss the range by 1 in a single channel and must stay.
    const ColorKey key{250, 250, 250, 255, 255, 255};
    EXPECT_EQ(Transparent(KeyedPicture(picture, key)),
              (std::vector<bool>{true, true, false, false, false, false}));
}

TEST(ColorKey, PerChannelRanges) {
    const QImage picture = Row({qRgb(0, 128, 255), qRgb(0, 127, 255), qRgb(1, 128, 255)});
    // Red must be 0, green 128 to 130 and blue 200 to 255: the second pixel fails on green 127,
    // the third on red 1.
    const ColorKey key{0, 128, 200, 0, 130, 255};
    EXPECT_EQ(Transparent(KeyedPicture(picture, key)), (std::vector<bool>{true, false, false}));
}

TEST(ColorKey, NoKeyOrLowAboveHighKeysNothing) {
    const QImage picture = Row({qRgb(255, 255, 255), qRgb(252, 252, 252)});
    const std::vector<bool> none{false, false};
    EXPECT_EQ(Transparent(KeyedPicture(picture, std::nullopt)), none);
    // The first key has red from 251 to 250, the second blue from 250 to 249. No value fits such a
    // range, and one such channel is enough to stop the whole key.
    for (ColorKey key :
         {ColorKey{251, 250, 250, 250, 255, 255}, ColorKey{250, 250, 250, 255, 255, 249}}) {
        EXPECT_EQ(Transparent(KeyedPicture(picture, key)), none);
    }
}

TEST(ColorKey, KeepsThePicturesOwnAlpha) {
    QImage picture(2, 1, QImage::Format_ARGB32);
    // This colour is outside the key's range, so the alpha of 0 has to come from the picture
    // itself.
    picture.setPixel(0, 0, qRgba(10, 20, 30, 0));
    picture.setPixel(1, 0, qRgba(10, 20, 30, 255));
    const QImage keyed = KeyedPicture(picture, ColorKey{200, 200, 200, 255, 255, 255});
    EXPECT_EQ(qAlpha(keyed.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(keyed.pixel(1, 0)), 255);
}

TEST(Picture, NegativeSidesMirror) {
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 0, 255));
    QImage canvas(20, 10, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        // The rectangle runs from x = 20 back to 0, which puts the picture's left pixel, red, on
        // the right half. The checks at x = 2 and 17 keep clear of the seam at 10, where scaling
        // may mix the colours.
        DrawPicture(painter, KeyedPicture(picture, std::nullopt), QRectF(20, 0, -20, 10));
    }
    EXPECT_GT(qBlue(canvas.pixel(2, 5)), 200);
    EXPECT_GT(qRed(canvas.pixel(17, 5)), 200);
}

TEST(Picture, LoadsAnyFormatQtReadsAndNothingForMissingFiles) {
    QTemporaryDir dir;
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(qRgb(0, 200, 0));
    for (const char* format : {"png", "bmp", "jpg", "tiff"}) {
        SCOPED_TRACE(format);
        const QString path = dir.filePath(QStringLiteral("mark.") + format);
        ASSERT_TRUE(picture.save(path, format));
        const QImage loaded = LoadPicture(path);
        ASSERT_EQ(loaded.size(), picture.size());
        // JPEG doesn't keep colours exactly, so 200 may come back a little lower.
        EXPECT_GT(qGreen(loaded.pixel(1, 1)), 180);
    }
    // Qt reads GIF but cannot write it: a 1 x 1 GIF whose only pixel is (0, 200, 0).
    const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00"
                       "\x00\xc8\x00\x00\x00\x00"
                       ",\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                       "\x02\x02\x44\x01\x00;";
    QFile gifFile(dir.filePath("mark.gif"));
    ASSERT_TRUE(gifFile.open(QIODevice::WriteOnly));
    // sizeof is used because the data contains zero bytes; the 1 taken off is the terminator.
    gifFile.write(gif, sizeof gif - 1);
    gifFile.close();
    const QImage loadedGif = LoadPicture(gifFile.fileName());
    ASSERT_EQ(loadedGif.size(), QSize(1, 1));
    EXPECT_EQ(qGreen(loadedGif.pixel(0, 0)), 200);
    EXPECT_TRUE(LoadPicture(dir.filePath("missing.png")).isNull());
    EXPECT_TRUE(LoadPicture(QString()).isNull());
    QFile junk(dir.filePath("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    EXPECT_TRUE(LoadPicture(junk.fileName()).isNull());
}

// A FIFO, a folder, a device, an oversized file and a picture that claims
// more pixels than the bound: none is read, and none holds the caller.
TEST(Picture, OnlyARegularFileWithinTheBoundsIsReadAndNothingBlocks) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("mark-fifo.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = dir.filePath("huge.png");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kMaxPictureFileBytes + 1)); // sparse: nothing is written
    }
    // A PNG whose header claims 20000 x 20000 pixels, with almost no data after it.
    const QByteArray claim(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x4e\x20"
        "\x00\x00\x4e\x20\x08\x02\x00\x00\x00\x6c\x12\xd1\x6e\x00\x00\x00\x0b\x49\x44\x41"
        "\x54\x78\x9c\x63\x60\x40\x05\x00\x00\x10\x00\x01\x39\xbd\x8f\x65\x00\x00\x00\x00"
        "\x49\x45\x4e\x44\xae\x42\x60\x82",
        68);
    const QString claimed = dir.filePath("claimed.png");
    {
        QFile file(claimed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(claim);
    }
    const struct {
        const char* what;
        QString path;
        const char* says;
    } cases[] = {
        {"a FIFO", fifo, "not a regular file"},
        {"a folder", dir.path(), "not a regular file"},
        {"a device", "/dev/zero", "not a regular file"},
        {"an oversized file", huge, "larger than 64 MiB"},
        {"a picture claiming 400 million pixels", claimed, "20000 x 20000 pixels"},
        {"a missing file", dir.filePath("missing.png"), "No such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs on another thread, so that a read that blocks shows up as a timeout and doesn't
        // hang the test.
        std::future<PictureRead> read =
            std::async(std::launch::async, [path = c.path] { return ReadPicture(path); });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // A reader blocked on the FIFO is let go by a writer that comes and leaves.
            ::close(::open(QFile::encodeName(c.path).constData(), O_WRONLY | O_NONBLOCK));
            // The failure is recorded and the run goes on to get(), which would wait for good if
            // the reader had not been let go.
            ADD_FAILURE() << "the read blocked";
        }
        const PictureRead result = read.get();
        EXPECT_TRUE(result.picture.isNull());
        EXPECT_TRUE(result.failure.contains(QLatin1String(c.says))) << result.failure.toStdString();
    }
}

// A picture file in `path` of one colour, dated `age` seconds ago (negative:
// in the future), as a watermark that was made a while before it is used.
void WriteMark(const QString& path, QRgb colour, int width = 4, std::int64_t age = 3600) {
    QImage picture(width, 3, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(path, "PNG"));
    // The date is set last, because saving gives the file the current time. The file is opened for
    // reading and writing since WriteOnly alone would empty it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-age),
                                 QFileDevice::FileModificationTime));
}

struct Counts {
    int reads;
    int keyings;
    bool operator==(const Counts&) const = default;
};

TEST(KeptWatermark, ReadsAndKeysAgainOnlyWhenTheFileOrTheKeyChanges) {
    QTemporaryDir dir;
    const QString path = dir.filePath("mark.png");
    const QString other = dir.filePath("other.png");
    const ColorKey key{250, 250, 250, 255, 255, 255};
    WriteMark(path, qRgb(0, 0, 255));
    WriteMark(other, qRgb(255, 255, 0));
    KeptWatermark kept;
    ASSERT_EQ(qBlue(kept.Keyed(path, key).pixel(0, 0)), 255);
    // Steps build on each other: each counts what its own Keyed call adds to the state the earlier
    // steps left, so they can't be reordered or dropped freely.
    struct Step {
        const char* what;
        std::function<void()> change;
        QString path;
        std::optional<ColorKey> key;
        Counts more; // reads and keyings this step adds
        QRgb colour; // of the picture after it; 0 when there is none
    };
    const std::optional<ColorKey> otherKey = ColorKey{0, 0, 0, 10, 10, 10};
    // A changed key costs a keying but no read; a changed file costs both. Going to a missing file
    // counts as a keying without a read, and asking for it again costs nothing. The return to the
    // first path costs a read, so its picture was not kept while another path was in use.
    const Step steps[] = {
        {"nothing changed", [] {}, path, key, {0, 0}, qRgb(0, 0, 255)},
        {"another key", [] {}, path, otherKey, {0, 1}, qRgb(0, 0, 255)},
        {"no key", [] {}, path, std::nullopt, {0, 1}, qRgb(0, 0, 255)},
        {"the file written again, another size",
         [&] { WriteMark(path, qRgb(255, 0, 0), 5); },
         path,
         std::nullopt,
         {1, 1},
         qRgb(255, 0, 0)},
        {"the file written again, same size, other times",
         [&] { WriteMark(path, qRgb(0, 255, 0), 5, 7200); },
         path,
         std::nullopt,
         {1, 1},
         qRgb(0, 255, 0)},
        {"the file replaced by another",
         [&] {
             // The rename puts a different file under the old name, with its own contents and
             // times, instead of rewriting the old one.
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(),
                                QFile::encodeName(path).constData()),
                       0);
         },
         path,
         std::nullopt,
         {1, 1},
         qRgb(255, 255, 0)},
        {"another path", [] {}, dir.filePath("missing.png"), std::nullopt, {0, 1}, 0},
        {"still missing", [] {}, dir.filePath("missing.png"), std::nullopt, {0, 0}, 0},
        {"the missing file appears",
         [&] { WriteMark(dir.filePath("missing.png"), qRgb(0, 0, 255)); },
         dir.filePath("missing.png"),
         std::nullopt,
         {1, 1},
         qRgb(0, 0, 255)},
        {"it goes again",
         [&] { ASSERT_TRUE(QFile::remove(dir.filePath("missing.png"))); },
         dir.filePath("missing.png"),
         std::nullopt,
         {0, 1},
         0},
        {"back to the first", [] {}, path, std::nullopt, {1, 1}, qRgb(255, 255, 0)},
        {"nothing changed again", [] {}, path, std::nullopt, {0, 0}, qRgb(255, 255, 0)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Taken after the change and before Keyed, so the difference is what this one call did.
        const Counts before{kept.Reads(), kept.Keyings()};
        const QImage& picture = kept.Keyed(step.path, step.key);
        EXPECT_EQ((Counts{kept.Reads() - before.reads, kept.Keyings() - before.keyings}),
                  step.more);
        // A null picture has no pixel to ask for and is matched by 0. The alpha is forced to 255
        // because qRgb gives the expected colours that alpha.
        EXPECT_EQ(picture.isNull() ? QRgb(0) : picture.pixel(0, 0) | 0xff000000u, step.colour);
    }
}

TEST(KeptWatermark, AFileJustWrittenIsReadAgainUntilItsTimesCanBeTrusted) {
    QTemporaryDir dir;
    const QString path = dir.filePath("mark.png");
    // An age of -3600 dates the file an hour ahead. Such a time can't show whether the file was
    // written again since, so each call has to read it: the count goes 1, 2, 3.
    WriteMark(path, qRgb(0, 0, 255), 4, -3600); // dated ahead of this clock
    KeptWatermark kept;
    for (int call = 1; call <= 3; ++call) {
        kept.Keyed(path, std::nullopt);
        EXPECT_EQ(kept.Reads(), call);
    }
}

TEST(KeptWatermark, AnUnreadableFileIsNotReadAgainUntilItChanges) {
    QTemporaryDir dir;
    const QString junk = dir.filePath("junk.png");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Flushed before the date is set, or the buffered bytes would be written later and bring the
    // time back to now.
    file.flush();
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
    file.close();
    const QString fifo = dir.filePath("fifo.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    KeptWatermark kept;
    for (const QString& path : {junk, fifo, dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        const int reads = kept.Reads();
        EXPECT_TRUE(kept.Keyed(path, std::nullopt).isNull()); // a FIFO is never opened
        EXPECT_TRUE(kept.Keyed(path, std::nullopt).isNull());
        // Two calls on the junk file cost one read, so the failure is remembered. The FIFO and the
        // folder cost none, as they are turned away before a read is counted.
        EXPECT_EQ(kept.Reads() - reads, path == junk ? 1 : 0);
    }
}

} // namespace
} // namespace qb::imaging
