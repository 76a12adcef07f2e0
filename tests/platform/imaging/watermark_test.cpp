#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>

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

std::vector<bool> Transparent(const QImage& keyed) {
    std::vector<bool> out;
    for (int x = 0; x < keyed.width(); ++x)
        out.push_back(qAlpha(keyed.pixel(x, 0)) == 0);
    return out;
}

TEST(ColorKey, KeysPixelsWithEveryChannelInsideTheRangeBothEndsIncluded) {
    const QImage picture = Row({qRgb(250, 250, 250), qRgb(255, 255, 255), qRgb(249, 255, 255),
                                qRgb(255, 249, 255), qRgb(255, 255, 249), qRgb(10, 20, 30)});
    const ColorKey key{250, 250, 250, 255, 255, 255};
    EXPECT_EQ(Transparent(KeyedPicture(picture, key)),
              (std::vector<bool>{true, true, false, false, false, false}));
}

TEST(ColorKey, PerChannelRanges) {
    const QImage picture = Row({qRgb(0, 128, 255), qRgb(0, 127, 255), qRgb(1, 128, 255)});
    const ColorKey key{0, 128, 200, 0, 130, 255};
    EXPECT_EQ(Transparent(KeyedPicture(picture, key)), (std::vector<bool>{true, false, false}));
}

TEST(ColorKey, NoKeyOrLowAboveHighKeysNothing) {
    const QImage picture = Row({qRgb(255, 255, 255), qRgb(252, 252, 252)});
    const std::vector<bool> none{false, false};
    EXPECT_EQ(Transparent(KeyedPicture(picture, std::nullopt)), none);
    for (ColorKey key :
         {ColorKey{251, 250, 250, 250, 255, 255}, ColorKey{250, 250, 250, 255, 255, 249}}) {
        EXPECT_EQ(Transparent(KeyedPicture(picture, key)), none);
    }
}

TEST(ColorKey, KeepsThePicturesOwnAlpha) {
    QImage picture(2, 1, QImage::Format_ARGB32);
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
        EXPECT_GT(qGreen(loaded.pixel(1, 1)), 180);
    }
    // Qt reads GIF but cannot write it: a 1 x 1 GIF whose only pixel is (0, 200, 0).
    const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00"
                       "\x00\xc8\x00\x00\x00\x00"
                       ",\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                       "\x02\x02\x44\x01\x00;";
    QFile gifFile(dir.filePath("mark.gif"));
    ASSERT_TRUE(gifFile.open(QIODevice::WriteOnly));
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

} // namespace
} // namespace qb::imaging
