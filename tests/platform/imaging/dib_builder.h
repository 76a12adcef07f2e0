#pragma once
// Builds packed DIBs (BITMAPINFOHEADER then rows) for tests and benchmarks.
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <cstring>

namespace qb::testing {

enum class DibRows { TopDown32, BottomUp32, BottomUp24 };

inline void PutU32(QByteArray& bytes, int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutU16(QByteArray& bytes, int at, std::uint16_t v) {
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>(v >> 8);
}

struct DibHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 32;
    std::uint32_t compression = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
};

// The header alone, zero-padded to `header.size` bytes when that is between
// 40 and 124, else 40 bytes.
inline QByteArray HeaderBytes(const DibHeader& h) {
    QByteArray bytes(h.size >= 40 && h.size <= 124 ? static_cast<int>(h.size) : 40, '\0');
    PutU32(bytes, 0, h.size);
    PutU32(bytes, 4, static_cast<std::uint32_t>(h.width));
    PutU32(bytes, 8, static_cast<std::uint32_t>(h.height));
    PutU16(bytes, 12, h.planes);
    PutU16(bytes, 14, h.bitCount);
    PutU32(bytes, 16, h.compression);
    PutU32(bytes, 24, static_cast<std::uint32_t>(h.xPelsPerMeter));
    PutU32(bytes, 28, static_cast<std::uint32_t>(h.yPelsPerMeter));
    return bytes;
}

// The image as a packed DIB. 32-bit rows carry 0 in their unused byte, as
// many producers leave it.
inline QByteArray PackedDibFrom(const QImage& source, DibRows rows = DibRows::TopDown32,
                                std::int32_t pelsPerMeter = 0, std::uint32_t headerSize = 40) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int bpp = rows == DibRows::BottomUp24 ? 24 : 32;
    const int stride = (image.width() * bpp + 31) / 32 * 4;
    DibHeader h;
    h.size = headerSize;
    h.width = image.width();
    h.height = rows == DibRows::TopDown32 ? -image.height() : image.height();
    h.bitCount = static_cast<std::uint16_t>(bpp);
    h.xPelsPerMeter = pelsPerMeter;
    h.yPelsPerMeter = pelsPerMeter;
    QByteArray bytes = HeaderBytes(h);
    const int offset = static_cast<int>(bytes.size());
    bytes.append(QByteArray(stride * image.height(), '\0'));
    for (int y = 0; y < image.height(); ++y) {
        const int row = rows == DibRows::TopDown32 ? y : image.height() - 1 - y;
        char* dst = bytes.data() + offset + row * stride;
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            *dst++ = static_cast<char>(qBlue(src[x]));
            *dst++ = static_cast<char>(qGreen(src[x]));
            *dst++ = static_cast<char>(qRed(src[x]));
            if (bpp == 32)
                *dst++ = 0;
        }
    }
    return bytes;
}

} // namespace qb::testing
