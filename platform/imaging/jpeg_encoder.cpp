/*
 * Compresses a QImage, or planes already in 4:2:0, to JPEG through one TurboJPEG handle. Both
 * paths check the handle and quality first, then size the caller's buffer for the worst case,
 * compress straight into it and cut it to the bytes written. Errors travel as text, and an empty
 * string means success.
 */
#include "platform/imaging/jpeg_encoder.h"

#include <turbojpeg.h>

namespace qb::imaging {

// unique_ptr calls this only for a non-null handle, so a failed tjInitCompress leaves nothing to
// destroy.
void JpegEncoder::Closer::operator()(void* handle) const {
    tjDestroy(handle);
}

JpegEncoder::JpegEncoder() : handle_(tjInitCompress()) {
    // With no handle to ask later, the reason is saved now for CheckReady to report.
    if (!handle_)
        initError_ = QString::fromLocal8Bit(tjGetErrorStr2(nullptr));
}

JpegEncoder::~JpegEncoder() = default;

QString JpegEncoder::CheckReady(int quality) const {
    if (!handle_)
        return QStringLiteral("JPEG encoder unavailable: ") + initError_;
    if (quality < 1 || quality > 100)
        return QStringLiteral("JPEG quality out of range");
    return {};
}

QString JpegEncoder::PrepareOutput(int width, int height, QByteArray& jpeg) const {
    // The subsampling must match the one given to the compress calls, since the bound holds for
    // that layout only.
    const unsigned long capacity = tjBufSize(width, height, TJSAMP_420);
    if (capacity == static_cast<unsigned long>(-1))
        return QString::fromLocal8Bit(tjGetErrorStr2(handle_.get()));
    // Growing keeps the bytes uninitialised and shrinking keeps the buffer:
    // pages touched by earlier frames are reused.
    jpeg.resize(static_cast<qsizetype>(capacity));
    if (jpeg.size() != static_cast<qsizetype>(capacity))
        return QStringLiteral("not enough memory for the JPEG");
    return {};
}

JpegResult JpegEncoder::Encode(const QImage& image, int quality) {
    JpegResult result;
    result.error = EncodeInto(image, quality, result.jpeg);
    // After a failure the buffer may still have its worst-case length and hold no complete file.
    if (!result.Ok())
        result.jpeg.clear();
    return result;
}

QString JpegEncoder::EncodeInto(const QImage& image, int quality, QByteArray& jpeg) {
    if (QString error = CheckReady(quality); !error.isEmpty())
        return error;
    if (image.isNull())
        return QStringLiteral("no image to encode");

    // Declared outside the branch because `source` may point to it until compression ends.
    QImage converted;
    const QImage* source = &image;
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32) {
        converted = image.convertToFormat(QImage::Format_RGB32);
        if (converted.isNull())
            return QStringLiteral("not enough memory to convert the image");
        source = &converted;
    }
    // QRgb is 0xAARRGGBB in a native word: B, G, R, A bytes on a little-endian host.
    const int pixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;

    if (QString error = PrepareOutput(source->width(), source->height(), jpeg); !error.isEmpty())
        return error;
    // Encoding into our own worst-case buffer saves a copy out of TurboJPEG's.
    auto* out = reinterpret_cast<unsigned char*>(jpeg.data());
    // Passes the capacity in and receives the file's length. TJFLAG_NOREALLOC keeps TurboJPEG from
    // replacing `out`, which points into memory the QByteArray owns.
    unsigned long size = static_cast<unsigned long>(jpeg.size());
    if (tjCompress2(handle_.get(), source->constBits(), source->width(),
                    static_cast<int>(source->bytesPerLine()), source->height(), pixelFormat, &out,
                    &size, TJSAMP_420, quality, TJFLAG_NOREALLOC) != 0)
        return QString::fromLocal8Bit(tjGetErrorStr2(handle_.get()));
    jpeg.truncate(static_cast<qsizetype>(size));
    return {};
}

QString JpegEncoder::EncodeInto(const Ycbcr420& planes, int quality, QByteArray& jpeg) {
    if (QString error = CheckReady(quality); !error.isEmpty())
        return error;
    if (planes.width <= 0 || planes.height <= 0 || !planes.plane[0] || !planes.plane[1] ||
        !planes.plane[2])
        return QStringLiteral("no image to encode");
    if (QString error = PrepareOutput(planes.width, planes.height, jpeg); !error.isEmpty())
        return error;
    auto* out = reinterpret_cast<unsigned char*>(jpeg.data());
    unsigned long size = static_cast<unsigned long>(jpeg.size());
    // Chroma planes have half the luma size, rounded up: a 5 x 3 image needs 3 x 2 samples in
    // each.
    const unsigned char* source[3] = {planes.plane[0], planes.plane[1], planes.plane[2]};
    if (tjCompressFromYUVPlanes(handle_.get(), source, planes.width, planes.stride.data(),
                                planes.height, TJSAMP_420, &out, &size, quality,
                                TJFLAG_NOREALLOC) != 0)
        return QString::fromLocal8Bit(tjGetErrorStr2(handle_.get()));
    // Only the length shrinks, so the next frame can reuse the allocation.
    jpeg.truncate(static_cast<qsizetype>(size));
    return {};
}

} // namespace qb::imaging
