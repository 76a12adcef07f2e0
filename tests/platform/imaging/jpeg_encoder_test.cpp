#include <gtest/gtest.h>

#include <QImage>
#include <turbojpeg.h>
#include <vector>

#include "platform/imaging/jpeg_encoder.h"

namespace qb::imaging {
namespace {

// Four flat quadrants: survive quality 100 within a few levels.
QImage Quadrants(int width, int height, QImage::Format format) {
    QImage image(width, height, QImage::Format_RGB32);
    const QRgb colours[4] = {qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(20, 40, 210),
                             qRgb(240, 240, 240)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, colours[(y >= height / 2) * 2 + (x >= width / 2)]);
    return image.convertToFormat(format);
}

void ExpectNear(QRgb expected, QRgb actual, int tolerance) {
    EXPECT_NEAR(qRed(expected), qRed(actual), tolerance);
    EXPECT_NEAR(qGreen(expected), qGreen(actual), tolerance);
    EXPECT_NEAR(qBlue(expected), qBlue(actual), tolerance);
}

void ExpectQuadrants(const QImage& expected, const QByteArray& jpeg) {
    const QImage decoded = QImage::fromData(jpeg, "JPEG");
    ASSERT_FALSE(decoded.isNull());
    ASSERT_EQ(decoded.size(), expected.size());
    const int w = expected.width(), h = expected.height();
    for (QPoint p : {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4), QPoint(w / 4, 3 * h / 4),
                     QPoint(3 * w / 4, 3 * h / 4)})
        ExpectNear(expected.pixel(p), decoded.pixel(p), 4);
}

TEST(JpegEncoder, EncodesQuality100With420Chroma) {
    JpegEncoder encoder;
    ASSERT_TRUE(encoder.IsValid());
    const QImage image = Quadrants(64, 48, QImage::Format_RGB32);
    const JpegResult result = encoder.Encode(image);
    ASSERT_TRUE(result.Ok()) << qPrintable(result.error);
    ExpectQuadrants(image, result.jpeg);

    tjhandle decoder = tjInitDecompress();
    int width = 0, height = 0, subsampling = -1, colorspace = -1;
    ASSERT_EQ(tjDecompressHeader3(decoder,
                                  reinterpret_cast<const unsigned char*>(result.jpeg.constData()),
                                  static_cast<unsigned long>(result.jpeg.size()), &width, &height,
                                  &subsampling, &colorspace),
              0);
    tjDestroy(decoder);
    EXPECT_EQ(subsampling, TJSAMP_420);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
}

TEST(JpegEncoder, HonoursRowPitchWiderThanThePixels) {
    const int width = 30, height = 20, pitch = width * 4 + 24;
    const QImage quadrants = Quadrants(width, height, QImage::Format_RGB32);
    std::vector<uchar> buffer(static_cast<std::size_t>(pitch * height), 0xAB);
    for (int y = 0; y < height; ++y)
        std::memcpy(buffer.data() + y * pitch, quadrants.constScanLine(y), width * 4);
    const QImage padded(buffer.data(), width, height, pitch, QImage::Format_RGB32);
    const JpegResult result = JpegEncoder().Encode(padded);
    ASSERT_TRUE(result.Ok());
    ExpectQuadrants(quadrants, result.jpeg);
}

TEST(JpegEncoder, ConvertsOtherFormats) {
    for (QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGB888,
                                  QImage::Format_ARGB32_Premultiplied, QImage::Format_Grayscale8}) {
        SCOPED_TRACE(format);
        const QImage image = Quadrants(16, 16, format);
        const JpegResult result = JpegEncoder().Encode(image);
        ASSERT_TRUE(result.Ok()) << qPrintable(result.error);
        ExpectQuadrants(image.convertToFormat(QImage::Format_RGB32), result.jpeg);
    }
}

TEST(JpegEncoder, RefusesNothingToEncodeAndBadQuality) {
    JpegEncoder encoder;
    EXPECT_FALSE(encoder.Encode(QImage()).Ok());
    EXPECT_FALSE(encoder.Encode(Quadrants(8, 8, QImage::Format_RGB32), 0).Ok());
    EXPECT_FALSE(encoder.Encode(Quadrants(8, 8, QImage::Format_RGB32), 101).Ok());
}

} // namespace
} // namespace qb::imaging
