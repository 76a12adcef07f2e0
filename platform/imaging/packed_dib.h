#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <cstdint>

namespace qb::imaging {

// Why a packed device-independent bitmap was refused.
enum class DibError {
    None,
    TooShort,               // fewer bytes than a BITMAPINFOHEADER
    BadHeaderSize,          // biSize not 40, 108 or 124, or larger than the buffer
    BadWidth,               // width not positive
    BadHeight,              // height zero
    BadPlanes,              // planes not 1
    UnsupportedBitCount,    // only 24 and 32 bits per pixel are read
    UnsupportedCompression, // only BI_RGB
    TooLarge,               // a side beyond kMaxDibSide
    TruncatedPixels,        // the rows do not fit in the buffer
    OutOfMemory,            // the converted image could not be allocated
};

QString DibErrorText(DibError error);

constexpr int kDibInfoHeaderSize = 40;
constexpr int kMaxDibSide = 32768;

// The header fields that matter, checked against the buffer.
struct DibLayout {
    int width = 0;
    int height = 0; // rows, always positive
    bool topDown = false;
    int bitCount = 0;
    qsizetype stride = 0;      // bytes per row, 4-byte aligned
    qsizetype pixelOffset = 0; // first pixel byte, right after the header
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
};

struct DibCheck {
    DibError error = DibError::None;
    DibLayout layout;
    bool ok() const { return error == DibError::None; }
};

// Validates a packed DIB (header directly followed by the rows, no colour
// table) without touching any pixel.
DibCheck InspectPackedDib(QByteArrayView dib);

struct DibImage {
    DibError error = DibError::None;
    QImage image; // Format_RGB32, top-down
    bool ok() const { return error == DibError::None; }
};

// A Format_RGB32 image of the DIB. A 32-bit top-down DIB is wrapped in place:
// the image owns `dib` and draws into it (a shared array is detached first, so
// the caller's bytes never change). Other layouts are converted into a new
// image. The resolution comes from the header, or 96 dpi when it gives none.
DibImage ImageFromPackedDib(QByteArray dib);

} // namespace qb::imaging
