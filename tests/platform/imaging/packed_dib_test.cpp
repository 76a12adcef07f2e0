/*
 * Builds device-independent bitmaps in memory, a header followed by pixel rows, and checks what
 * becomes of them as images. Good ones go through ImageFromPackedDib and are compared pixel by
 * pixel, or by address where the rows should be wrapped instead of copied. Bad ones come from one
 * list and are given to both InspectPackedDib and ImageFromPackedDib, which have to name the same
 * error.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <limits>

#include "platform/imaging/packed_dib.h"
#include "tests/platform/imaging/dib_builder.h"

namespace qb::imaging {
namespace {

using qb::testing::DibHeader;
using qb::testing::DibRows;
using qb::testing::HeaderBytes;
using qb::testing::PackedDibFrom;

// Distinct colour per pixel, so a misplaced row or column shows.
QImage Pattern(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x + y) * 11 % 256));
    return image;
}

void ExpectSamePixels(const QImage& expected, const QImage& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            ASSERT_EQ(expected.pixel(x, y), actual.pixel(x, y)) << "at " << x << "," << y;
}

struct LayoutCase {
    const char* name;
    DibRows rows;
    int width;
    std::uint32_t headerSize;
};

// GoogleTest finds this by argument type and prints the name in place of the struct's raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class DibLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DibLayouts, ReadsEveryPixelInPlace) {
    const LayoutCase& c = GetParam();
    const QImage source = Pattern(c.width, 4); // odd widths leave row padding in 24-bit rows
    const DibImage dib = ImageFromPackedDib(PackedDibFrom(source, c.rows, 0, c.headerSize));
    ASSERT_TRUE(dib.ok()) << qPrintable(DibErrorText(dib.error));
    EXPECT_EQ(dib.image.format(), QImage::Format_RGB32);
    ExpectSamePixels(source, dib.image);
}

// In 24-bit rows a width of 5 gives 15 bytes padded to 16, and a width of 4 gives 12 with no
// padding. The 108 and 124 byte headers push the first pixel further back. The lambda makes the
// names part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    , DibLayouts,
    ::testing::Values(LayoutCase{"TopDown32", DibRows::TopDown32, 5, 40},
                      LayoutCase{"BottomUp32", DibRows::BottomUp32, 5, 40},
                      LayoutCase{"BottomUp24Padded", DibRows::BottomUp24, 5, 40},
                      LayoutCase{"BottomUp24Aligned", DibRows::BottomUp24, 4, 40},
                      LayoutCase{"V4Header", DibRows::TopDown32, 3, 108},
                      LayoutCase{"V5Header24", DibRows::BottomUp24, 3, 124}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackedDib, WrapsTopDown32BitRowsWithoutCopy) {
    QByteArray bytes = PackedDibFrom(Pattern(8, 8));
    // Taken before the move, which hands the buffer over without changing its address. The check
    // uses constBits() because bits() may detach and so copy the pixels.
    const char* pixels = bytes.constData() + kDibInfoHeaderSize;
    const DibImage dib = ImageFromPackedDib(std::move(bytes));
    ASSERT_TRUE(dib.ok());
    EXPECT_EQ(reinterpret_cast<const char*>(dib.image.constBits()), pixels);
}

TEST(PackedDib, DrawingNeverChangesTheCallersBytes) {
    const QByteArray original = PackedDibFrom(Pattern(8, 8));
    DibImage dib = ImageFromPackedDib(original); // shares the bytes until drawn on
    ASSERT_TRUE(dib.ok());
    QPainter(&dib.image).fillRect(0, 0, 8, 8, Qt::white);
    // The original could have changed along with the image, so it is compared with bytes built
    // anew from the same pattern.
    EXPECT_EQ(original, PackedDibFrom(Pattern(8, 8)));
    EXPECT_EQ(dib.image.pixel(3, 3), qRgb(255, 255, 255));
}

TEST(PackedDib, ResolutionFromHeaderElse96Dpi) {
    // 7559 pixels per metre times 0.0254 is 191.998, which rounds to 192 dpi. Zero and the largest
    // 32-bit value both fall back to 96.
    const DibImage given =
        ImageFromPackedDib(PackedDibFrom(Pattern(2, 2), DibRows::TopDown32, 7559));
    ASSERT_TRUE(given.ok());
    EXPECT_EQ(given.image.logicalDpiX(), 192);
    EXPECT_EQ(given.image.logicalDpiY(), 192);
    const DibImage none = ImageFromPackedDib(PackedDibFrom(Pattern(2, 2), DibRows::BottomUp24, 0));
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.image.logicalDpiY(), 96);
    const DibImage absurd = ImageFromPackedDib(
        PackedDibFrom(Pattern(2, 2), DibRows::TopDown32, std::numeric_limits<std::int32_t>::max()));
    ASSERT_TRUE(absurd.ok());
    EXPECT_EQ(absurd.image.logicalDpiY(), 96);
}

struct BadCase {
    const char* name;
    QByteArray bytes;
    DibError error;
};

QByteArray WithPixels(const DibHeader& h, qsizetype pixelBytes) {
    return HeaderBytes(h) + QByteArray(pixelBytes, '\x7f');
}

DibHeader Header(std::int32_t width, std::int32_t height) {
    DibHeader h;
    h.width = width;
    h.height = height;
    return h;
}

// The cases built on a 1 x 1 header break it in one respect, and a field changed in a shared
// header is set back before another is tried. Their 64 pixel bytes exceed the 4 needed, so a
// shortage of pixels can't hide the error meant.
std::vector<BadCase> BadDibs() {
    std::vector<BadCase> cases;
    cases.push_back({"Empty", QByteArray(), DibError::TooShort});
    cases.push_back({"ShortHeader", HeaderBytes(Header(1, 1)).left(39), DibError::TooShort});
    {
        DibHeader h = Header(1, 1);
        h.size = 12;
        cases.push_back({"CoreHeaderSize", WithPixels(h, 64), DibError::BadHeaderSize});
        h.size = 56;
        cases.push_back({"UnknownHeaderSize", WithPixels(h, 64), DibError::BadHeaderSize});
        h.size = 0xFFFFFFFF;
        cases.push_back({"HugeHeaderSize", WithPixels(h, 64), DibError::BadHeaderSize});
        h.size = 124;
        // A V5 size in a buffer that only holds the 40-byte header.
        QByteArray shortV5 = HeaderBytes(Header(1, 1));
        qb::testing::PutU32(shortV5, 0, 124);
        cases.push_back({"V5SizeBeyondBuffer", shortV5, DibError::BadHeaderSize});
    }
    cases.push_back({"WidthZero", WithPixels(Header(0, 1), 64), DibError::BadWidth});
    cases.push_back({"WidthNegative", WithPixels(Header(-4, 1), 64), DibError::BadWidth});
    cases.push_back({"HeightZero", WithPixels(Header(1, 0), 64), DibError::BadHeight});
    // The smallest 32-bit height has no positive counterpart, so negating it in 32 bits would
    // overflow. A negative height by itself is valid and means top-down rows.
    cases.push_back({"HeightInt32Min",
                     WithPixels(Header(1, std::numeric_limits<std::int32_t>::min()), 64),
                     DibError::TooLarge});
    {
        DibHeader h = Header(1, 1);
        h.planes = 2;
        cases.push_back({"TwoPlanes", WithPixels(h, 64), DibError::BadPlanes});
        h.planes = 1;
        h.bitCount = 16;
        cases.push_back({"SixteenBits", WithPixels(h, 64), DibError::UnsupportedBitCount});
        h.bitCount = 8;
        // 1088 is a 256-entry palette of 4 bytes each plus 64, so the depth is the reason for
        // refusal and not a lack of data.
        cases.push_back({"EightBits", WithPixels(h, 1088), DibError::UnsupportedBitCount});
        h.bitCount = 32;
        h.compression = 3; // BI_BITFIELDS
        cases.push_back({"BitFields", WithPixels(h, 64), DibError::UnsupportedCompression});
        h.compression = 4; // BI_JPEG
        cases.push_back({"Jpeg", WithPixels(h, 64), DibError::UnsupportedCompression});
    }
    // 3 x 2 at 24 bits: rows of 12 bytes (9 padded), 24 needed.
    {
        DibHeader h = Header(3, 2);
        h.bitCount = 24;
        cases.push_back({"LastRowPaddingMissing", WithPixels(h, 23), DibError::TruncatedPixels});
    }
    cases.push_back({"RowsBeyondBuffer", WithPixels(Header(100, -100), 100 * 4 * 99),
                     DibError::TruncatedPixels});
    cases.push_back(
        {"WidthBeyondLimit", WithPixels(Header(kMaxDibSide + 1, 1), 64), DibError::TooLarge});
    // At 4 bytes a pixel a row takes 2147483647 * 4 = 8589934588 bytes, more than 32 bits hold.
    cases.push_back({"StrideOverflows32Bits",
                     WithPixels(Header(std::numeric_limits<std::int32_t>::max(), 1), 64),
                     DibError::TooLarge});
    // Sides equal to the limit are allowed, so this one gets as far as the byte count, which must
    // not wrap to something that 64 bytes would satisfy.
    cases.push_back({"AreaOverflows32Bits", WithPixels(Header(kMaxDibSide, -kMaxDibSide), 64),
                     DibError::TruncatedPixels});
    return cases;
}

TEST(PackedDib, RefusesBadBitmapsBeforeTouchingPixels) {
    for (const BadCase& c : BadDibs()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InspectPackedDib(c.bytes).error, c.error);
        const DibImage dib = ImageFromPackedDib(c.bytes);
        EXPECT_EQ(dib.error, c.error);
        EXPECT_TRUE(dib.image.isNull());
    }
}

TEST(PackedDib, ExactBufferIsEnoughAndExtraBytesAreIgnored) {
    DibHeader h = Header(3, 2);
    h.bitCount = 24;
    // 24 is the exact need, against 23 in LastRowPaddingMissing above.
    EXPECT_TRUE(InspectPackedDib(WithPixels(h, 24)).ok());
    EXPECT_TRUE(InspectPackedDib(WithPixels(h, 100)).ok());
}

} // namespace
} // namespace qb::imaging
