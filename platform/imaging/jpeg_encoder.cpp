#include "platform/imaging/jpeg_encoder.h"

#include <turbojpeg.h>

namespace qb::imaging {

void JpegEncoder::Closer::operator()(void* handle) const {
    tjDestroy(handle);
}

JpegEncoder::JpegEncoder() : handle_(tjInitCompress()) {
    if (!handle_)
        initError_ = QString::fromLocal8Bit(tjGetErrorStr2(nullptr));
}

JpegEncoder::~JpegEncoder() = default;

JpegResult JpegEncoder::Encode(const QImage& image, int quality) {
    JpegResult result;
    if (!handle_) {
        result.error = QStringLiteral("JPEG encoder unavailable: ") + initError_;
        return result;
    }
    if (image.isNull()) {
        result.error = QStringLiteral("no image to encode");
        return result;
    }
    if (quality < 1 || quality > 100) {
        result.error = QStringLiteral("JPEG quality out of range");
        return result;
    }

    QImage converted;
    const QImage* source = &image;
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32) {
        converted = image.convertToFormat(QImage::Format_RGB32);
        if (converted.isNull()) {
            result.error = QStringLiteral("not enough memory to convert the image");
            return result;
        }
        source = &converted;
    }
    // QRgb is 0xAARRGGBB in a native word: B, G, R, A bytes on a little-endian host.
    const int pixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;

    const unsigned long capacity = tjBufSize(source->width(), source->height(), TJSAMP_420);
    if (capacity == static_cast<unsigned long>(-1)) {
        result.error = QString::fromLocal8Bit(tjGetErrorStr2(handle_.get()));
        return result;
    }
    // Encoding into our own worst-case buffer saves a copy out of TurboJPEG's.
    result.jpeg = QByteArray(static_cast<qsizetype>(capacity), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(result.jpeg.data());
    unsigned long size = capacity;
    const int rc = tjCompress2(handle_.get(), source->constBits(), source->width(),
                               static_cast<int>(source->bytesPerLine()), source->height(),
                               pixelFormat, &out, &size, TJSAMP_420, quality, TJFLAG_NOREALLOC);
    if (rc != 0) {
        result.error = QString::fromLocal8Bit(tjGetErrorStr2(handle_.get()));
        result.jpeg.clear();
        return result;
    }
    result.jpeg.truncate(static_cast<qsizetype>(size));
    return result;
}

} // namespace qb::imaging
