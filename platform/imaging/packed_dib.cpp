/*
 * Reads a packed DIB, a bitmap header directly followed by its pixel rows, into an RGB32 QImage.
 * InspectPackedDib checks the header against the buffer's size and yields a layout;
 * ImageFromPackedDib calls it first and does its pointer arithmetic on that layout alone. Rows
 * already in QImage's order and pixel format are wrapped without a copy, others are copied row by
 * row.
 */
#include "platform/imaging/packed_dib.h"

#include <cstring>
#include <limits>
#include <memory>

// A DIB's 32-bit pixels (B, G, R, X bytes) are a QRgb only on a little-endian host.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "packed DIB pixels assume a little-endian host");

namespace qb::imaging {
namespace {

constexpr std::int32_t kBiRgb = 0;
// The longer headers begin with the same fields as the basic one, so the same offsets serve all
// three; only the start of the pixels differs.
constexpr int kV4HeaderSize = 108;
constexpr int kV5HeaderSize = 124;
// 96 dpi, the resolution a bitmap gets when its header names none.
constexpr int kDefaultDotsPerMeter = 3780;
// About 2540 dpi; a larger value would blow a point-sized caption up to
// absurd pixel sizes, so it is treated as absent.
constexpr std::int32_t kMaxDotsPerMeter = 100000;

// Assembled byte by byte, so `p` needs no alignment. The cast to unsigned char stops a byte such
// as 0x80 from being sign-extended over the higher bits.
std::uint32_t ReadU32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}
// Negative values come in two's complement: the bytes 20 FE FF FF read as -480, the height of a
// top-down bitmap of 480 rows.
std::int32_t ReadI32(const char* p) {
    return static_cast<std::int32_t>(ReadU32(p));
}
std::uint16_t ReadU16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      (static_cast<unsigned char>(p[1]) << 8));
}

int DotsPerMeterOrDefault(std::int32_t value) {
    return value > 0 && value <= kMaxDotsPerMeter ? value : kDefaultDotsPerMeter;
}

// Each axis falls back by itself: 11811 and 0 become 11811 and 3780. Text sized in points is
// scaled by these values when drawn on the image.
void SetResolution(QImage& image, const DibLayout& layout) {
    image.setDotsPerMeterX(DotsPerMeterOrDefault(layout.xPelsPerMeter));
    image.setDotsPerMeterY(DotsPerMeterOrDefault(layout.yPelsPerMeter));
}

// Clean-up function for a wrapped QImage, which calls it when the last image sharing the pixels
// goes away; `bytes` must be a QByteArray made with new.
void ReleaseBytes(void* bytes) {
    delete static_cast<QByteArray*>(bytes);
}

} // namespace

// The switch has no default, so a compiler can warn when a new error lacks a text; the last return
// serves values outside the enumeration.
QString DibErrorText(DibError error) {
    switch (error) {
    case DibError::None:
        return QStringLiteral("no error");
    case DibError::TooShort:
        return QStringLiteral("buffer shorter than a bitmap header");
    case DibError::BadHeaderSize:
        return QStringLiteral("unknown or truncated bitmap header");
    case DibError::BadWidth:
        return QStringLiteral("bitmap width is not positive");
    case DibError::BadHeight:
        return QStringLiteral("bitmap height is zero");
    case DibError::BadPlanes:
        return QStringLiteral("bitmap plane count is not 1");
    case DibError::UnsupportedBitCount:
        return QStringLiteral("only 24- and 32-bit bitmaps are supported");
    case DibError::UnsupportedCompression:
        return QStringLiteral("only uncompressed bitmaps are supported");
    case DibError::TooLarge:
        return QStringLiteral("bitmap dimensions too large");
    case DibError::TruncatedPixels:
        return QStringLiteral("bitmap rows extend beyond the buffer");
    case DibError::OutOfMemory:
        return QStringLiteral("not enough memory for the bitmap");
    }
    return QStringLiteral("unknown bitmap error");
}

// Reports the first check that fails. The layout is filled in only after all have passed, so on an
// error it keeps its initial values.
DibCheck InspectPackedDib(QByteArrayView dib) {
    DibCheck check;
    auto fail = [&check](DibError e) {
        check.error = e;
        return check;
    };
    const qsizetype size = dib.size();
    // Must precede the reads, which use fixed offsets up to byte 31 of the header.
    if (size < kDibInfoHeaderSize)
        return fail(DibError::TooShort);
    const char* h = dib.data();

    const std::uint32_t headerSize = ReadU32(h);
    const bool knownSize = headerSize == kDibInfoHeaderSize || headerSize == kV4HeaderSize ||
                           headerSize == kV5HeaderSize;
    // The second test refuses a header that claims more than there is, such as 124 bytes in a
    // buffer of 60; it also keeps the subtraction further down from going negative.
    if (!knownSize || static_cast<qsizetype>(headerSize) > size)
        return fail(DibError::BadHeaderSize);

    const std::int64_t width = ReadI32(h + 4);
    const std::int64_t height = ReadI32(h + 8); // 64-bit: negating INT32_MIN is safe
    const std::uint16_t planes = ReadU16(h + 12);
    const std::uint16_t bitCount = ReadU16(h + 14);
    const std::int32_t compression = ReadI32(h + 16);

    if (width <= 0)
        return fail(DibError::BadWidth);
    if (height == 0)
        return fail(DibError::BadHeight);
    if (planes != 1)
        return fail(DibError::BadPlanes);
    if (bitCount != 24 && bitCount != 32)
        return fail(DibError::UnsupportedBitCount);
    if (compression != kBiRgb)
        return fail(DibError::UnsupportedCompression);

    const std::int64_t rows = height < 0 ? -height : height;
    // Has to come before the multiplications, whose bounds depend on it.
    if (width > kMaxDibSide || rows > kMaxDibSide)
        return fail(DibError::TooLarge);

    // Bounded sides keep every product below 2^40, well inside 64 bits.
    const std::int64_t stride = (width * bitCount + 31) / 32 * 4;
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 * 4
    // = 16 bytes for 15 used, so 3 rows take 48.
    const std::int64_t pixelBytes = stride * rows;
    // Bytes left over after the last row are accepted.
    if (pixelBytes > static_cast<std::int64_t>(size) - static_cast<std::int64_t>(headerSize))
        return fail(DibError::TruncatedPixels);

    // A colour table (biClrUsed) is not expected here: the rows follow the header.
    check.layout.width = static_cast<int>(width);
    // The sign of the height is split off: a header height of -480 is stored as 480 rows with
    // topDown set.
    check.layout.height = static_cast<int>(rows);
    check.layout.topDown = height < 0;
    check.layout.bitCount = bitCount;
    check.layout.stride = static_cast<qsizetype>(stride);
    check.layout.pixelOffset = static_cast<qsizetype>(headerSize);
    // Passed on raw, even if zero or negative; SetResolution applies the default.
    check.layout.xPelsPerMeter = ReadI32(h + 24);
    check.layout.yPelsPerMeter = ReadI32(h + 28);
    return check;
}

// Taken by value so that a caller can move its buffer in, which lets the wrapping path avoid
// copying the pixels.
DibImage ImageFromPackedDib(QByteArray dib) {
    DibImage result;
    const DibCheck check = InspectPackedDib(dib);
    if (!check.ok()) {
        result.error = check.error;
        return result;
    }
    const DibLayout& l = check.layout;

    if (l.bitCount == 32 && l.topDown) {
        // The image takes the bytes over; data() detaches a shared array first.
        auto holder = std::make_unique<QByteArray>(std::move(dib));
        auto* pixels = reinterpret_cast<uchar*>(holder->data()) + l.pixelOffset;
        QImage wrapped(pixels, l.width, l.height, l.stride, QImage::Format_RGB32, ReleaseBytes,
                       holder.get());
        // On this path the holder still owns the bytes and frees them on return.
        if (wrapped.isNull()) {
            result.error = DibError::OutOfMemory;
            return result;
        }
        // Without this the holder and the image's clean-up would both delete the array.
        holder.release(); // now owned by the image's clean-up
        SetResolution(wrapped, l);
        result.image = std::move(wrapped);
        return result;
    }

    QImage image(l.width, l.height, QImage::Format_RGB32);
    if (image.isNull()) {
        result.error = DibError::OutOfMemory;
        return result;
    }
    const auto* base = reinterpret_cast<const uchar*>(dib.constData()) + l.pixelOffset;
    for (int y = 0; y < l.height; ++y) {
        // Bottom-up bitmaps store the last row first: with 3 rows, y = 0 reads stored row 2 and y
        // = 2 reads row 0. Starting from `base` each time also skips the padding.
        const uchar* src = base + (l.topDown ? y : l.height - 1 - y) * l.stride;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (l.bitCount == 32) {
            std::memcpy(dst, src, static_cast<std::size_t>(l.width) * 4);
        } else {
            // Stored as blue, green, red: the bytes 10 20 30 (hex) become the QRgb 0xFF302010.
            for (int x = 0; x < l.width; ++x, src += 3)
                dst[x] = qRgb(src[2], src[1], src[0]);
        }
    }
    SetResolution(image, l);
    result.image = std::move(image);
    return result;
}

} // namespace qb::imaging
