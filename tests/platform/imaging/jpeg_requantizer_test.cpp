// A camera's JPEG re-encoded at quality 100 from its coefficients.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <turbojpeg.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "platform/imaging/dct_blocks.h"
#include "platform/imaging/jpeg_requantizer.h"

namespace qb::imaging {
namespace {

constexpr int kCell = kYcbcr420CellSize;

// Texture a camera would see: gradients, edges and noise.
QImage Scene(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The noise runs from -8 to 8. The cast comes before the subtraction because the
            // generator's values are unsigned, and a remainder below 8 would wrap round to a huge
            // number.
            const int n = static_cast<int>(random() % 17) - 8;
            const int edge = (x / 23 + y / 17) % 2 ? 60 : 0;
            // qRgb keeps the low eight bits of a channel, so without the clamp a sum past 255
            // would wrap to dark: at the right edge of a 640 wide scene, 254 + 8 = 262 would
            // become 6.
            image.setPixel(x, y,
                           qRgb(std::clamp(x * 255 / width + n, 0, 255),
                                std::clamp(y * 255 / height + edge + n, 0, 255),
                                std::clamp(128 + edge - n, 0, 255)));
        }
    return image;
}

std::vector<std::uint8_t> Encode(const QImage& image, int subsampling, int quality) {
    tjhandle encoder = tjInitCompress();
    // A null buffer with size 0 makes the library allocate the output itself, which is why the
    // bytes are copied into the vector before tjFree releases them.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(encoder, image.constBits(), image.width(),
                          static_cast<int>(image.bytesPerLine()), image.height(), TJPF_BGRX, &out,
                          &size, subsampling, quality, 0),
              0);
    std::vector<std::uint8_t> jpeg(out, out + size);
    tjFree(out);
    tjDestroy(encoder);
    return jpeg;
}

// The decoded planes, exactly as the library decodes them.
struct Planes {
    int width = 0, height = 0;
    std::array<std::vector<std::uint8_t>, 3> plane;
    std::array<int, 3> stride{};

    std::uint8_t At(int c, int x, int y) const {
        return plane[c][static_cast<std::size_t>(y) * stride[c] + x];
    }
};

// The planes are sized for 4:2:0, so a frame with fuller chroma must not be passed in. The header
// is read first because the sizes follow from it: a 333 x 171 picture gets a luma plane of 334 x
// 172 and chroma planes of 167 x 86.
Planes Decode(const std::uint8_t* jpeg, std::size_t size) {
    tjhandle decoder = tjInitDecompress();
    Planes p;
    int subsampling = 0, colorspace = 0;
    EXPECT_EQ(
        tjDecompressHeader3(decoder, jpeg, size, &p.width, &p.height, &subsampling, &colorspace),
        0);
    unsigned char* out[3] = {};
    for (int c = 0; c < 3; ++c) {
        p.stride[c] = tjPlaneWidth(c, p.width, TJSAMP_420);
        p.plane[c].resize(static_cast<std::size_t>(p.stride[c]) *
                          tjPlaneHeight(c, p.height, TJSAMP_420));
        out[c] = p.plane[c].data();
    }
    EXPECT_EQ(
        tjDecompressToYUVPlanes(decoder, jpeg, size, out, p.width, p.stride.data(), p.height, 0),
        0);
    tjDestroy(decoder);
    return p;
}

Planes Decode(const std::vector<std::uint8_t>& jpeg) {
    return Decode(jpeg.data(), jpeg.size());
}

Planes Decode(const QByteArray& jpeg) {
    return Decode(reinterpret_cast<const std::uint8_t*>(jpeg.constData()),
                  static_cast<std::size_t>(jpeg.size()));
}

// Every quantisation table (DQT segment) of a baseline file, in file order.
std::vector<std::vector<int>> QuantisationTables(const QByteArray& jpeg) {
    std::vector<std::vector<int>> tables;
    // Steps from segment to segment. A segment is 0xFF, a marker, then a two-byte length that
    // counts itself but not the marker, so the next one begins at i + 2 + length. The walk starts
    // at 2, past the start-of-image marker.
    for (qsizetype i = 2; i + 4 < jpeg.size();) {
        const auto marker = static_cast<std::uint8_t>(jpeg[i + 1]);
        const int length =
            (static_cast<std::uint8_t>(jpeg[i + 2]) << 8) | static_cast<std::uint8_t>(jpeg[i + 3]);
        if (marker == 0xDA) // the scan: no more tables before it
            break;
        // One segment can hold several tables, each an id byte and 64 one-byte values. With length
        // 67 the bound admits t = i + 4 alone, since i + 68 < i + 69; with length 132 it admits t
        // = i + 69 as well.
        if (marker == 0xDB)
            for (qsizetype t = i + 4; t + 64 < i + 2 + length; t += 65)
                tables.emplace_back(jpeg.begin() + t + 1, jpeg.begin() + t + 65);
        i += 2 + length;
    }
    return tables;
}

// How far apart two pictures' planes are, within a rectangle or outside it.
int LargestDifference(const Planes& a, const Planes& b, QRect area, bool inside) {
    int largest = 0;
    for (int c = 0; c < 3; ++c) {
        // The area is in picture pixels, so a chroma sample is placed at twice its own position:
        // sample 24 counts as pixel 48. Chroma sides are rounded up, (333 + 1) >> 1 = 167. Both
        // pictures must have the same size.
        const int shift = c == 0 ? 0 : 1;
        for (int y = 0; y < (a.height + shift) >> shift; ++y)
            for (int x = 0; x < (a.width + shift) >> shift; ++x)
                if (area.contains(x << shift, y << shift) == inside)
                    largest = std::max(largest, std::abs(a.At(c, x, y) - b.At(c, x, y)));
    }
    return largest;
}

// Drawing comes between Read and WriteInto because it needs a frame that has been read and must be
// finished before the file is written. An empty text from either means success. A failure is
// recorded without stopping, so the caller still gets whatever is in out.
QByteArray Requantized(JpegRequantizer& requantizer, const std::vector<std::uint8_t>& jpeg,
                       const std::function<void(JpegRequantizer&)>& draw = {}) {
    const QString read = requantizer.Read(jpeg);
    EXPECT_TRUE(read.isEmpty()) << read.toStdString();
    if (draw)
        draw(requantizer);
    QByteArray out;
    const QString written = requantizer.WriteInto(out);
    EXPECT_TRUE(written.isEmpty()) << written.toStdString();
    return out;
}

// One requantizer serves all sixteen frames, so state left over from a larger frame would show in
// a smaller one. The sizes cover whole 16 x 16 cells, cells cut by both edges, a single cell and a
// single pixel.
TEST(JpegRequantizer, TheFileIsQuality100AndDecodesToWhatTheCamerasDoes) {
    JpegRequantizer requantizer;
    for (const QSize size : {QSize(640, 480), QSize(333, 171), QSize(16, 16), QSize(1, 1)}) {
        for (const int quality : {50, 80, 95, 100}) {
            SCOPED_TRACE(::testing::Message()
                         << size.width() << "x" << size.height() << " q" << quality);
            const std::vector<std::uint8_t> camera =
                Encode(Scene(size.width(), size.height()), TJSAMP_420, quality);
            const QByteArray out = Requantized(requantizer, camera);
            // Quality 100 means a step of 1 for each coefficient. Coefficients multiplied by their
            // old steps can then be stored as they are, which is why the planes further down are
            // compared for equality instead of closeness.
            EXPECT_EQ(QuantisationTables(out),
                      (std::vector<std::vector<int>>(2, std::vector<int>(64, 1))));
            const Planes before = Decode(camera);
            const Planes after = Decode(out);
            ASSERT_EQ(after.width, size.width());
            ASSERT_EQ(after.height, size.height());
            EXPECT_EQ(after.plane, before.plane);
        }
    }
}

TEST(JpegRequantizer, ARedrawnCellChangesWhatWasDrawnOnly) {
    const std::vector<std::uint8_t> camera = Encode(Scene(333, 171), TJSAMP_420, 80);
    const Planes before = Decode(camera);
    enum class Paint { Nothing, OnePixel, All };
    struct Case {
        const char* what;
        int column, row;
        Paint paint; // the cell's luma set to 200: at (1, 1), or wherever it is in the picture
        // LargestDifference looks at chroma too, so the one-pixel case also demands exact chroma:
        // its three listed blocks cover three quarters of the cell's chroma samples. The edge case
        // at column 20, row 10 starts at (320, 160) and has 13 x 11 pixels in the picture.
        std::vector<QRect> unchanged; // within the cell, relative to it: no sample differs
    } cases[] = {
        {"nothing drawn", 3, 2, Paint::Nothing, {QRect(0, 0, kCell, kCell)}},
        {"one pixel: the blocks beside it stay",
         3,
         2,
         Paint::OnePixel,
         {QRect(8, 0, 8, 8), QRect(0, 8, 8, 8), QRect(8, 8, 8, 8)}},
        {"all", 3, 2, Paint::All, {}},
        {"at the right and bottom edges", 20, 10, Paint::All, {}},
        {"outside the picture: nothing", 21, 11, Paint::All, {QRect(0, 0, kCell, kCell)}},
    };
    JpegRequantizer requantizer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect cell(c.column * kCell, c.row * kCell, kCell, kCell);
        QRect drawnArea;
        const QByteArray out = Requantized(requantizer, camera, [&](JpegRequantizer& r) {
            r.Redraw(c.column, c.row, [&](const Ycbcr420& planes) {
                drawnArea = QRect(cell.topLeft(), QSize(planes.width, planes.height));
                // What the cell's samples decode to, here, is what the library decodes.
                for (int y = 0; y < planes.height; ++y)
                    for (int x = 0; x < planes.width; ++x) {
                        // A reference into the cell's own samples: the old value has to be
                        // compared before 200 is written over it.
                        std::uint8_t& luma = planes.plane[0][y * planes.stride[0] + x];
                        EXPECT_LE(std::abs(luma - before.At(0, cell.x() + x, cell.y() + y)), 1);
                        if (c.paint == Paint::All ||
                            (c.paint == Paint::OnePixel && x == 1 && y == 1))
                            luma = 200;
                    }
            });
        });
        const Planes after = Decode(out);
        EXPECT_EQ(LargestDifference(after, before, cell, false), 0);
        for (const QRect& same : c.unchanged)
            EXPECT_EQ(LargestDifference(after, before, same.translated(cell.topLeft()), true), 0);
        if (c.column >= 21) {
            EXPECT_TRUE(drawnArea.isNull());
            continue;
        }
        EXPECT_EQ(drawnArea, cell & QRect(0, 0, 333, 171));
        if (c.paint == Paint::All) {
            for (int y = drawnArea.top(); y <= drawnArea.bottom(); ++y)
                for (int x = drawnArea.left(); x <= drawnArea.right(); ++x)
                    EXPECT_NEAR(after.At(0, x, y), 200, 1);
        } else if (c.paint == Paint::OnePixel) {
            EXPECT_NEAR(after.At(0, cell.x() + 1, cell.y() + 1), 200, 2);
        }
    }
}

// The same requantizer takes all the refused frames and then a good one. WriteInto has to report
// an error in between, so a failed Read may not leave a frame behind to be written.
TEST(JpegRequantizer, OnlyYcbcr420IsRead) {
    JpegRequantizer requantizer;
    const QImage scene = Scene(64, 48);
    for (const int subsampling : {TJSAMP_444, TJSAMP_422, TJSAMP_GRAY}) {
        SCOPED_TRACE(subsampling);
        EXPECT_FALSE(requantizer.Read(Encode(scene, subsampling, 80)).isEmpty());
    }
    const std::vector<std::uint8_t> junk = {0xFF, 0xD8, 0x00, 0x01, 0x02};
    EXPECT_FALSE(requantizer.Read(junk).isEmpty());
    EXPECT_FALSE(requantizer.Read({}).isEmpty());
    QByteArray out;
    EXPECT_FALSE(requantizer.WriteInto(out).isEmpty()); // nothing read
    // It reads a good frame after bad ones.
    EXPECT_EQ(Decode(Requantized(requantizer, Encode(scene, TJSAMP_420, 80))).width, 64);
}

TEST(JpegRequantizer, ACutFrameStillGivesAWholeFile) {
    std::vector<std::uint8_t> camera = Encode(Scene(320, 240), TJSAMP_420, 80);
    // The cut takes away the end marker and the last part of the scan, while the size in the
    // header stays. Decode expects the library to accept the result, so it has to be a complete
    // file again.
    camera.resize(camera.size() * 2 / 3);
    JpegRequantizer requantizer;
    const Planes after = Decode(Requantized(requantizer, camera));
    EXPECT_EQ(after.width, 320);
    EXPECT_EQ(after.height, 240);
}

TEST(JpegRequantizer, ATableDefinedAgainAfterTheScanIsNoObstacle) {
    // Before its end, the frame defines its chroma table (1) once more.
    std::vector<std::uint8_t> camera = Encode(Scene(33, 17), TJSAMP_420, 80);
    ASSERT_EQ(camera[camera.size() - 2], 0xFF);
    ASSERT_EQ(camera[camera.size() - 1], 0xD9);
    // 0x0043 = 67 is the segment's length: 2 for itself, 1 for the id and 64 for the values.
    std::vector<std::uint8_t> table = {0xFF, 0xDB, 0x00, 0x43, 0x01};
    table.resize(table.size() + 64, 3);
    camera.insert(camera.end() - 2, table.begin(), table.end());
    JpegRequantizer requantizer;
    const QByteArray out = Requantized(requantizer, camera);
    EXPECT_EQ(Decode(out).width, 33);
}

TEST(BlockDct, TheTransformsUndoEachOther) {
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        std::uint8_t samples[64], back[64];
        // Odd rounds use the full range 0 to 255, even rounds the narrow band 100 to 119, so both
        // harsh and nearly flat blocks make the trip.
        for (std::uint8_t& s : samples)
            s = static_cast<std::uint8_t>(round % 2 ? random() % 256 : 100 + random() % 20);
        std::int16_t coefficients[64];
        ForwardDct(samples, 8, coefficients);
        InverseDct(coefficients, back, 8);
        for (int i = 0; i < 64; ++i)
            ASSERT_LE(std::abs(samples[i] - back[i]), 1) << i;
    }
    // The extremes stay within what a baseline file holds.
    std::uint8_t white[64];
    std::fill(std::begin(white), std::end(white), 255);
    std::int16_t dc[64];
    ForwardDct(white, 8, dc);
    // For a flat block the first coefficient is 8 times the level less 128: (255 - 128) * 8 =
    // 1016, and for black (0 - 128) * 8 = -1024.
    EXPECT_EQ(dc[0], 1016);
    std::fill(std::begin(white), std::end(white), 0);
    ForwardDct(white, 8, dc);
    EXPECT_EQ(dc[0], -1024);
}

} // namespace
} // namespace qb::imaging
