#include "platform/media/jpeg_decoder.h"

#include <cmath>

#include <turbojpeg.h>

namespace qb::media {

JpegDecoder::JpegDecoder() : handle_(tjInitDecompress()) {}

JpegDecoder::~JpegDecoder() {
    if (handle_ != nullptr)
        tjDestroy(handle_);
}

std::optional<PixelSize> JpegDecoder::readHeader(const std::uint8_t* jpeg, std::size_t size) {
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

bool JpegDecoder::decodeBgrx(const std::uint8_t* jpeg, std::size_t size, PixelSize scaled,
                             std::uint8_t* pixels, int bytesPerLine, Quality quality) {
    if (handle_ == nullptr) {
        error_ = "The JPEG decoder could not be set up.";
        return false;
    }
    if (tjDecompress2(handle_, jpeg, static_cast<unsigned long>(size), pixels, scaled.width,
                      bytesPerLine, scaled.height, TJPF_BGRX,
                      quality == Quality::Fast ? TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE : 0) == 0)
        return true;
    if (tjGetErrorCode(handle_) == TJERR_WARNING)
        return true;
    error_ = tjGetErrorStr2(handle_);
    return false;
}

PixelSize ChooseDisplayScale(PixelSize image, PixelSize target) {
    if (image.width <= 0 || image.height <= 0 || target.width <= 0 || target.height <= 0)
        return image;
    const double fit = std::min(static_cast<double>(target.width) / image.width,
                                static_cast<double>(target.height) / image.height);
    const int fitWidth = static_cast<int>(std::lround(image.width * fit));
    const int fitHeight = static_cast<int>(std::lround(image.height * fit));
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    PixelSize best = image;
    for (int i = 0; i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num != 1)
            continue;
        const PixelSize s{TJSCALED(image.width, f), TJSCALED(image.height, f)};
        if (s.width >= fitWidth && s.height >= fitHeight && s.width < best.width)
            best = s;
    }
    return best;
}

} // namespace qb::media
