#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qb::media {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// One TurboJPEG decompressor (not shared between threads).
class JpegDecoder {
public:
    JpegDecoder();
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // The image size from the JPEG headers; nullopt when they do not parse.
    std::optional<PixelSize> readHeader(const std::uint8_t* jpeg, std::size_t size);
    enum class Quality { Exact, Fast };
    // Decodes into B,G,R,X pixels of `scaled` size (one of the library's scales of
    // the image). Damaged data that still decodes, with a warning, counts as decoded.
    // Fast trades the last bit of precision for speed (faster inverse transform and
    // chroma upsampling), which is fine for showing a frame but not for saving it.
    bool decodeBgrx(const std::uint8_t* jpeg, std::size_t size, PixelSize scaled,
                    std::uint8_t* pixels, int bytesPerLine, Quality quality = Quality::Exact);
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
