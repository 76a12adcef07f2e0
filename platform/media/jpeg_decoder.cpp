#include "platform/media/jpeg_decoder.h"

#include <algorithm>

#include <cmath>

#include <turbojpeg.h>

#include "platform/media/vector_state.h"

namespace qb::media {

// Yields null on failure instead of throwing, which is why the methods check handle_ before using
// it.
JpegDecoder::JpegDecoder() : handle_(tjInitDecompress()) {}

JpegDecoder::~JpegDecoder() {
    if (handle_ != nullptr)
        tjDestroy(handle_);
}

std::optional<PixelSize> JpegDecoder::ReadHeader(const std::uint8_t* jpeg, std::size_t size) {
    if (handle_ == nullptr || size < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return std::nullopt;
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle_, jpeg, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colorspace) != 0 ||
        width <= 0 || height <= 0)
        return std::nullopt;
    return PixelSize{width, height};
}

bool JpegDecoder::IsYcbcr420(const std::uint8_t* jpeg, std::size_t size) {
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    return handle_ != nullptr &&
           tjDecompressHeader3(handle_, jpeg, static_cast<unsigned long>(size), &width, &height,
                               &subsampling, &colorspace) == 0 &&
           colorspace == TJCS_YCbCr && subsampling == TJSAMP_420;
}

bool JpegDecoder::DecodeBgrx(const std::uint8_t* jpeg, std::size_t size, PixelSize scaled,
                             std::uint8_t* pixels, int bytesPerLine, Quality quality) {
    if (handle_ == nullptr) {
        error_ = "The JPEG decoder could not be set up.";
        return false;
    }
    // TurboJPEG's fast transform is legacy SSE code.
    ClearUpperVectorState();
    if (tjDecompress2(handle_, jpeg, static_cast<unsigned long>(size), pixels, scaled.width,
                      bytesPerLine, scaled.height, TJPF_BGRX,
                      quality == Quality::Fast ? TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE : 0) == 0)
        return true;
    if (tjGetErrorCode(handle_) == TJERR_WARNING)
        return true;
    error_ = tjGetErrorStr2(handle_);
    return false;
}

bool JpegDecoder::DecodeYcbcr(const std::uint8_t* jpeg, std::size_t size, PixelSize scaled,
                              YcbcrPlanes& planes, Quality quality) {
    if (handle_ == nullptr) {
        error_ = "The JPEG decoder could not be set up.";
        return false;
    }
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle_, jpeg, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colorspace) != 0) {
        error_ = tjGetErrorStr2(handle_);
        return false;
    }
    // The planes of other colour spaces hold no luma and chroma.
    if (colorspace != TJCS_YCbCr && colorspace != TJCS_GRAY) {
        error_ = "The JPEG is neither YCbCr nor grey.";
        return false;
    }
    planes.size = scaled;
    planes.count = subsampling == TJSAMP_GRAY ? 1 : 3;
    std::size_t total = 0;
    std::array<std::size_t, 3> offset{};
    for (int c = 0; c < planes.count; ++c) {
        const PixelSize plane{tjPlaneWidth(c, scaled.width, subsampling),
                              tjPlaneHeight(c, scaled.height, subsampling)};
        if (plane.width <= 0 || plane.height <= 0) {
            error_ = "The JPEG has planes of no size.";
            return false;
        }
        planes.planeSize[c] = plane;
        planes.stride[c] = plane.width;
        offset[c] = total;
        total += static_cast<std::size_t>(plane.width) * static_cast<std::size_t>(plane.height);
    }
    // Grows only: the same buffer serves every frame of a stream.
    if (planes.buffer.size() < total)
        planes.buffer.resize(total);
    std::array<unsigned char*, 3> out{};
    for (int c = 0; c < planes.count; ++c) {
        out[c] = planes.buffer.data() + offset[c];
        planes.data[c] = out[c];
    }
    // The fast transform only at full size: scaled, the library takes its own
    // reduced transforms, which cost the same either way, and this version's
    // fast one at half size garbles subsampled chroma planes.
    const bool fast = quality == Quality::Fast && scaled == PixelSize{width, height};
    ClearUpperVectorState(); // TurboJPEG's fast transform is legacy SSE code
    if (tjDecompressToYUVPlanes(handle_, jpeg, static_cast<unsigned long>(size), out.data(),
                                scaled.width, planes.stride.data(), scaled.height,
                                fast ? TJFLAG_FASTDCT : 0) == 0)
        return true;
    if (tjGetErrorCode(handle_) == TJERR_WARNING)
        return true;
    error_ = tjGetErrorStr2(handle_);
    return false;
}

PixelSize ChooseDisplayScale(PixelSize image, PixelSize target) {
    // Also keeps the divisions below from dividing by zero.
    if (image.width <= 0 || image.height <= 0 || target.width <= 0 || target.height <= 0)
        return image;
    // The smaller ratio keeps the whole image inside the target: 1920 x 1080 into 800 x 600 fits
    // as 800 x 450.
    const double fit = std::min(static_cast<double>(target.width) / image.width,
                                static_cast<double>(target.height) / image.height);
    const int fitWidth = static_cast<int>(std::lround(image.width * fit));
    const int fitHeight = static_cast<int>(std::lround(image.height * fit));
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    PixelSize best = image;
    for (int i = 0; i < count; ++i) {
        const tjscalingfactor f = factors[i];
        // Keeps only the scales of the form 1/n and passes over ones such as 3/8.
        if (f.num != 1)
            continue;
        const PixelSize s{TJSCALED(image.width, f), TJSCALED(image.height, f)};
        // Takes the smallest scale that still covers the fitted size, so that later scaling only
        // shrinks. For 800 x 450 that is 960 x 540, as 480 x 270 is too small. If none covers it,
        // the full image size stays.
        if (s.width >= fitWidth && s.height >= fitHeight && s.width < best.width)
            best = s;
    }
    return best;
}

void CopyPlanes(const YcbcrPlanes& from, YcbcrPlanes& to) {
    std::size_t total = 0;
    for (int p = 0; p < from.count; ++p)
        total += static_cast<std::size_t>(from.stride[p]) * from.planeSize[p].height;
    to.buffer.resize(total);
    to.size = from.size;
    to.count = from.count;
    to.planeSize = from.planeSize;
    to.stride = from.stride;
    to.data = {};
    std::uint8_t* next = to.buffer.data();
    for (int p = 0; p < from.count; ++p) {
        const std::size_t bytes =
            static_cast<std::size_t>(from.stride[p]) * from.planeSize[p].height;
        std::copy(from.data[p], from.data[p] + bytes, next);
        to.data[p] = next;
        next += bytes;
    }
}

} // namespace qb::media
