#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qb::media {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// A picture as the JPEG holds it, before colour conversion: a luma plane and,
// unless the picture is grey, two chroma planes, each at its own (possibly
// subsampled) size. The buffer is kept from picture to picture.
struct YcbcrPlanes {
    PixelSize size;
    int count = 0; // 1 (grey) or 3
    std::array<PixelSize, 3> planeSize{};
    std::array<int, 3> stride{};
    std::array<std::uint8_t*, 3> data{}; // into buffer; writable, to draw over the picture
    std::vector<std::uint8_t> buffer;
};

// Makes `to` a copy of `from` in its own buffer (kept when big enough).
void CopyPlanes(const YcbcrPlanes& from, YcbcrPlanes& to);

// One TurboJPEG decompressor (not shared between threads).
class JpegDecoder {
public:
    JpegDecoder();
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // The image size from the JPEG headers; nullopt when they do not parse.
    std::optional<PixelSize> ReadHeader(const std::uint8_t* jpeg, std::size_t size);
    // Whether the headers say YCbCr with 4:2:0 chroma, the layout saved frames have.
    bool IsYcbcr420(const std::uint8_t* jpeg, std::size_t size);
    enum class Quality { Exact, Fast };
    // Decodes into B,G,R,X pixels of `scaled` size (one of the library's scales of
    // the image). Damaged data that still decodes, with a warning, counts as decoded.
    // Fast trades the last bit of precision for speed (faster inverse transform and
    // chroma upsampling), which is fine for showing a frame but not for saving it.
    bool DecodeBgrx(const std::uint8_t* jpeg, std::size_t size, PixelSize scaled,
                    std::uint8_t* pixels, int bytesPerLine, Quality quality = Quality::Exact);
    // Decodes into luma and chroma planes of `scaled` size, leaving out the colour
    // conversion (cheaper when the picture is scaled afterwards anyway). Fast, the
    // default, is the display's choice; a frame to save takes Exact. Fast applies
    // at full size only (a scaled decode is as fast either way). False for
    // pictures that are not YCbCr or grey (RGB or CMYK JPEGs) and for data that
    // does not decode.
    bool DecodeYcbcr(const std::uint8_t* jpeg, std::size_t size, PixelSize scaled,
                     YcbcrPlanes& planes, Quality quality = Quality::Fast);
    // Text of the last failure.
    std::string LastError() const { return error_; }

private:
    void* handle_;
    std::string error_;
};

// The decode size for showing `image` fitted into `target` with its aspect kept:
// the smallest 1/n library scale that still covers the fitted rectangle, or
// full size when it must be enlarged. The library's other scales (7/8, 3/4,
// 5/8, 3/8) have no vector code: for a 720p frame shown at 906 x 510, 3/4
// decodes at 1.05 and 7/8 at 1.4 of a bare full-size decode against 0.73 for
// full size, and at 453 x 255 3/8 costs what 1/2 does (0.66) for a softer
// picture (bench_display, docs/performance.md).
PixelSize ChooseDisplayScale(PixelSize image, PixelSize target);

} // namespace qb::media
