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
    std::optional<PixelSize> readHeader(const std::uint8_t* jpeg, std::size_t size);
    // Whether the headers say YCbCr with 4:2:0 chroma, the layout saved frames have.
    bool isYcbcr420(const std::uint8_t* jpeg, std::size_t size);
    enum class Quality { Exact, Fast };
    // Decodes into B,G,R,X pixels of `scaled` size (one of the library's scales of
    // the image). Damaged data that still decodes, with a warning, counts as decoded.
    // Fast trades the last bit of precision for speed (faster inverse transform and
    // chroma upsampling), which is fine for showing a frame but not for saving it.
    bool decodeBgrx(const std::uint8_t* jpeg, std::size_t size, PixelSize scaled,
                    std::uint8_t* pixels, int bytesPerLine, Quality quality = Quality::Exact);
    // Decodes into luma and chroma planes of `scaled` size, leaving out the colour
    // conversion (cheaper when the picture is scaled afterwards anyway). Fast, the
    // default, is the display's choice; a frame to save takes Exact. False for
    // pictures that are not YCbCr or grey (RGB or CMYK JPEGs) and for data that
    // does not decode.
    bool decodeYcbcr(const std::uint8_t* jpeg, std::size_t size, PixelSize scaled,
                     YcbcrPlanes& planes, Quality quality = Quality::Fast);
    // Text of the last failure.
    std::string lastError() const { return error_; }

private:
    void* handle_;
    std::string error_;
};

// The decode size for showing `image` fitted into `target` with its aspect kept:
// the smallest library scale that still covers the fitted rectangle, or full
// size when it must be enlarged. Only the 1/n scales are used: the library has
// fast inverse transforms for them, and the others cost more than full size.
PixelSize ChooseDisplayScale(PixelSize image, PixelSize target);

} // namespace qb::media
