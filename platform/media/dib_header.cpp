/*
 * Builds the header by writing each field at its fixed byte offset, so the layout depends neither
 * on struct packing nor on the machine's byte order.
 */
#include "platform/media/dib_header.h"

#include <QtEndian>

namespace qb::media {

std::array<std::uint8_t, kDibHeaderSize> MakeDibHeader(std::int32_t width, std::int32_t height) {
    // 96 dots per inch / 0.0254 metres per inch = 3779.5, rounded up.
    constexpr std::int32_t kPelsPerMeter96Dpi = 3780;
    std::array<std::uint8_t, kDibHeaderSize> h{};
    auto put32 = [&h](std::size_t at, std::uint32_t v) { qToLittleEndian(v, h.data() + at); };
    auto put16 = [&h](std::size_t at, std::uint16_t v) { qToLittleEndian(v, h.data() + at); };
    put32(0, kDibHeaderSize);                      // biSize
    put32(4, static_cast<std::uint32_t>(width));   // biWidth
    put32(8, static_cast<std::uint32_t>(-height)); // biHeight: negative means top-down
    put16(12, 1);                                  // biPlanes
    put16(14, 32);                                 // biBitCount
    put32(16, 0);                                  // biCompression: BI_RGB
    // biSizeImage: rows of 4-byte pixels need no padding, so 640 x 480 gives 1228800.
    put32(20, static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 4u);
    put32(24, kPelsPerMeter96Dpi);
    put32(28, kPelsPerMeter96Dpi);
    put32(32, 0); // biClrUsed
    put32(36, 0); // biClrImportant
    return h;
}

} // namespace qb::media
