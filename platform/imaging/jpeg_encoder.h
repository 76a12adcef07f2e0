#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>

#include "platform/imaging/ycbcr420.h"

namespace qb::imaging {

struct JpegResult {
    QByteArray jpeg;
    QString error; // empty on success
    bool Ok() const { return error.isEmpty(); }
};

// One TurboJPEG compressor. Not thread-safe; make one per thread or per call.
class JpegEncoder {
public:
    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    bool IsValid() const { return handle_ != nullptr; }

    // Baseline JPEG with 4:2:0 chroma. RGB32 and ARGB32 images are read in
    // place (alpha ignored); other formats are converted first.
    JpegResult Encode(const QImage& image, int quality = 100);
    // The same into `jpeg`, whose buffer is kept from call to call: sized for
    // the worst case once, it is not allocated again for frames of that size.
    // The error text, empty on success (then `jpeg` holds the file).
    QString EncodeInto(const QImage& image, int quality, QByteArray& jpeg);
    // A baseline 4:2:0 JPEG straight from the planes: no colour conversion,
    // no subsampling.
    QString EncodeInto(const Ycbcr420& planes, int quality, QByteArray& jpeg);

private:
    QString CheckReady(int quality) const;
    // Makes `jpeg` the worst-case size of a 4:2:0 JPEG of this size, keeping its buffer.
    QString PrepareOutput(int width, int height, QByteArray& jpeg) const;

    struct Closer {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, Closer> handle_;
    QString initError_;
};

} // namespace qb::imaging
