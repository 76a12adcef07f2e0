// InspectPackedDib and ImageFromPackedDib on any bytes: an accepted layout
// lies inside the buffer, the image shows exactly the rows' pixels, and
// drawing on it never changes the caller's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QImage>

#include "fuzz/fuzz_support.h"
#include "platform/imaging/packed_dib.h"

using namespace qb::imaging;
using qb::fuzz::Check;

namespace {

// Reads a pixel straight from the stored rows, as the reference the image is compared with. A
// bottom-up bitmap holds its last row first: with a height of 3, y 0 is read from row 2. The bytes
// lie in blue, green, red order, and the fourth byte of a 32-bit pixel is ignored.
QRgb PixelOf(const QByteArray& dib, const DibLayout& l, int x, int y) {
    const int row = l.topDown ? y : l.height - 1 - y;
    const auto* p = reinterpret_cast<const uchar*>(dib.constData()) + l.pixelOffset +
                    static_cast<qsizetype>(row) * l.stride + x * (l.bitCount / 8);
    return qRgb(p[2], p[1], p[0]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray original(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const DibCheck check = InspectPackedDib(original);
    // Asked before the outcome is looked at, so the value for success needs a text too.
    Check(!DibErrorText(check.error).isEmpty(), "an error without text");
    if (check.ok()) {
        const DibLayout& l = check.layout;
        Check(l.width > 0 && l.height > 0, "an accepted bitmap without pixels");
        Check(l.bitCount == 24 || l.bitCount == 32, "an accepted bit count that is not read");
        // Rows are padded to four bytes: 3 pixels of 24 bits take 9 bytes, so their stride must be
        // at least 12.
        Check(l.stride % 4 == 0 && l.stride >= static_cast<qsizetype>(l.width) * l.bitCount / 8,
              "a stride that does not hold a row");
        Check(l.pixelOffset >= kDibInfoHeaderSize &&
                  l.pixelOffset + l.stride * l.height <= original.size(),
              "accepted rows that lie outside the buffer");
    }

    const QByteArray shared = original; // the image must detach before it draws
    DibImage dib = ImageFromPackedDib(shared);
    // An accepted layout may still give no image for want of memory; in every other case both must
    // reach the same verdict, which is what lets the loop below rely on check.layout.
    Check(dib.ok() == check.ok() || dib.error == DibError::OutOfMemory,
          "the image and the check disagree");
    if (!dib.ok()) {
        Check(dib.image.isNull(), "a refused bitmap gave an image");
        return 0;
    }
    const DibLayout& l = check.layout;
    Check(dib.image.width() == l.width && dib.image.height() == l.height, "wrong image size");
    Check(dib.image.format() == QImage::Format_RGB32, "wrong image format");
    for (int y = 0; y < l.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(dib.image.constScanLine(y));
        // Rebuilding the value with qRgb sets the alpha to 255 on both sides, so only the three
        // colours count.
        for (int x = 0; x < l.width; ++x)
            Check(qRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x])) ==
                      PixelOf(original, l, x, y),
                  "a pixel differs from the bitmap's rows");
    }
    dib.image.fill(Qt::white);
    // shared and original start out on the same bytes, so a stray write could change both and
    // leave them equal. The comparison with the fuzzer's own input catches that.
    Check(shared == original &&
              std::equal(original.begin(), original.end(), reinterpret_cast<const char*>(data)),
          "drawing changed the caller's bytes");
    return 0;
}
