#pragma once
// JPEGs made by the tests themselves.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include <turbojpeg.h>

#include "platform/media/jpeg_decoder.h"

namespace qb::test {

// B, G, R, X pixels of `size` as a JPEG.
inline std::vector<std::uint8_t> EncodeBgrx(const std::vector<std::uint8_t>& bgrx,
                                            qb::media::PixelSize size, int subsampling,
                                            int quality) {
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long length = 0;
    tjCompress2(handle, bgrx.data(), size.width, size.width * 4, size.height, TJPF_BGRX, &out,
                &length, subsampling, quality, 0);
    std::vector<std::uint8_t> jpeg(out, out + length);
    tjFree(out);
    tjDestroy(handle);
    return jpeg;
}

// A JPEG of a smooth picture with a few hard colour edges, made here.
inline std::vector<std::uint8_t> EncodeTestJpeg(qb::media::PixelSize size, int subsampling) {
    std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(size.width) * size.height * 4);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            std::uint8_t* p = bgrx.data() + (static_cast<std::size_t>(y) * size.width + x) * 4;
            const bool patch = x > size.width / 4 && x < size.width / 2 && y > size.height / 3;
            p[0] = patch ? 20 : static_cast<std::uint8_t>(255 * x / size.width);
            p[1] = patch ? 40 : static_cast<std::uint8_t>(255 * y / size.height);
            p[2] = patch ? 230 : 128;
            p[3] = 0xFF;
        }
    }
    return EncodeBgrx(bgrx, size, subsampling, 90);
}

// A JPEG with texture everywhere, as a camera's view has: coloured diagonal
// stripes of changing width over a little noise.
inline std::vector<std::uint8_t> EncodeTexturedJpeg(qb::media::PixelSize size, int subsampling) {
    std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(size.width) * size.height * 4);
    std::uint32_t seed = 2463534242u;
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            const int noise = static_cast<int>(seed % 13) - 6;
            const int stripe = ((x + y) / (4 + x / 64)) % 3;
            std::uint8_t* p = bgrx.data() + (static_cast<std::size_t>(y) * size.width + x) * 4;
            const int base[3][3] = {{200, 60, 40}, {40, 180, 90}, {60, 70, 210}};
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(std::clamp(base[stripe][2 - c] + noise, 0, 255));
            p[3] = 0xFF;
        }
    }
    return EncodeBgrx(bgrx, size, subsampling, 85);
}

// The same JPEG marked as holding RGB components: its JFIF segment (which
// would mean YCbCr) replaced by an Adobe segment with transform 0.
inline std::vector<std::uint8_t> MarkedRgb(std::vector<std::uint8_t> jpeg) {
    if (jpeg.size() > 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0)
        jpeg.erase(jpeg.begin() + 2, jpeg.begin() + 4 + (jpeg[4] << 8 | jpeg[5]));
    const std::uint8_t adobe[] = {0xFF, 0xEE, 0x00, 0x0E, 'A',  'd',  'o',  'b',
                                  'e',  0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00};
    jpeg.insert(jpeg.begin() + 2, std::begin(adobe), std::end(adobe));
    return jpeg;
}

} // namespace qb::test
