#pragma once
// The whole-picture save that the benchmarks' "pixels" figures time, made here
// from the product's pieces: the camera's JPEG decoded by TurboJPEG into a
// fresh full-size frame of pixels, the caption and the watermark made anew and
// drawn on it (test::DrawOverlay, the caption and watermark made anew), a quality-100 4:2:0 encode
// by a fresh imaging::JpegEncoder, and the atomic write. It is how a camera saved before it saved
// from its JPEG (a grabbed frame, then its composition): nothing but the decoder is kept from one
// save to the next.
#include <cstdint>
#include <memory>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <turbojpeg.h>

#include "capture/compose.h"
#include "platform/imaging/atomic_file.h"
#include "platform/imaging/jpeg_encoder.h"
#include "platform/imaging/planar_canvas.h"
#include "settings/overlay_settings.h"
#include "tests/support/draw_overlay.h"

namespace qb::bench {

class PixelSave {
public:
    // Decode, then Compose.
    bool Run(const QByteArray& jpeg, const settings::OverlaySettings& params, const QString& path) {
        return Compose(Decode(jpeg), params, path);
    }

    // The camera's JPEG as a fresh frame of 32-bit pixels at the resolution
    // frames are drawn at; null when it does not decode.
    QImage Decode(const QByteArray& jpeg) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
        const auto size = static_cast<unsigned long>(jpeg.size());
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        if (tjDecompressHeader3(decoder_.get(), bytes, size, &width, &height, &subsampling,
                                &colorspace) != 0)
            return {};
        QImage frame(width, height, QImage::Format_RGB32);
        if (frame.isNull() ||
            tjDecompress2(decoder_.get(), bytes, size, frame.bits(), width,
                          static_cast<int>(frame.bytesPerLine()), height, TJPF_BGRX, 0) != 0)
            return {};
        frame.setDotsPerMeterX(imaging::kFrameDotsPerMeter);
        frame.setDotsPerMeterY(imaging::kFrameDotsPerMeter);
        return frame;
    }

    // The additions drawn on `frame` (pass it with std::move: drawn on in
    // place), encoded and written to `path`.
    static bool Compose(QImage frame, const settings::OverlaySettings& params,
                        const QString& path) {
        if (frame.isNull())
            return false;
        test::DrawOverlay(frame, params);
        imaging::JpegEncoder encoder;
        const imaging::JpegResult jpeg = encoder.Encode(frame, 100);
        return jpeg.Ok() && imaging::WriteFileAtomically(path, jpeg.jpeg).Ok();
    }

private:
    std::unique_ptr<void, decltype(&tjDestroy)> decoder_{tjInitDecompress(), &tjDestroy};
};

} // namespace qb::bench
