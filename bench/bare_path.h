/*
 * One object keeps the JPEG, both buffers and both codec handles, so repeated Run calls spend
 * nothing on setting them up.
 */
#pragma once
// The baseline of the frame-to-file benchmarks: the bare library path for a
// still, TurboJPEG's full-size decode, its quality-100 4:2:0 encode and the
// atomic write of the result.
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>
#include <turbojpeg.h>

#include "platform/imaging/atomic_file.h"

namespace qb::bench {

class BarePath {
public:
    // The size must be the JPEG's own, as Run never reads the header; 640 by 480 makes pixels 640
    // * 480 * 4 = 1228800 bytes.
    BarePath(QByteArray jpeg, int width, int height, QString path)
        : jpeg(std::move(jpeg)), width(width), height(height), path(std::move(path)),
          pixels(static_cast<std::size_t>(width) * height * 4),
          encoded(tjBufSize(width, height, TJSAMP_420)) {}

    // Stops at the first step that fails, so a failed decode or encode never touches the file at
    // path.
    bool Run() {
        const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
        if (tjDecompress2(decoder.get(), bytes, static_cast<unsigned long>(jpeg.size()),
                          pixels.data(), width, width * 4, height, TJPF_BGRX, 0) != 0)
            return false;
        unsigned char* out = encoded.data();
        // Goes in as the buffer's capacity and comes back as the JPEG's length.
        unsigned long outSize = encoded.size();
        // TJFLAG_NOREALLOC keeps TurboJPEG from reallocating the vector's memory; tjBufSize gave
        // it the worst-case size for 4:2:0.
        if (tjCompress2(encoder.get(), pixels.data(), width, width * 4, height, TJPF_BGRX, &out,
                        &outSize, TJSAMP_420, 100, TJFLAG_NOREALLOC) != 0)
            return false;
        return imaging::WriteFileAtomically(path, QByteArrayView(reinterpret_cast<const char*>(out),
                                                                 static_cast<qsizetype>(outSize)))
            .Ok();
    }

private:
    using TjHandle = std::unique_ptr<void, decltype(&tjDestroy)>;

    QByteArray jpeg;
    int width, height;
    QString path;
    std::vector<unsigned char> pixels, encoded;
    TjHandle decoder{tjInitDecompress(), &tjDestroy};
    TjHandle encoder{tjInitCompress(), &tjDestroy};
};

} // namespace qb::bench
