#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>

namespace qb::imaging {

struct JpegResult {
    QByteArray jpeg;
    QString error; // empty on success
    bool ok() const { return error.isEmpty(); }
};

// One TurboJPEG compressor. Not thread-safe; make one per thread or per call.
class JpegEncoder {
public:
    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    bool isValid() const { return handle_ != nullptr; }

    // Baseline JPEG with 4:2:0 chroma. RGB32 and ARGB32 images are read in
    // place (alpha ignored); other formats are converted first.
    JpegResult Encode(const QImage& image, int quality = 100);

private:
    struct Closer {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, Closer> handle_;
    QString initError_;
};

} // namespace qb::imaging
