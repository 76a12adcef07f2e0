#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "capture/kept_overlay.h"
#include "platform/imaging/jpeg_encoder.h"
#include "platform/imaging/jpeg_requantizer.h"
#include "platform/media/jpeg_decoder.h"
#include "settings/overlay_settings.h"

namespace qb::capture {

enum class ComposeStatus {
    Saved,
    BadFrame,     // the camera's frame is not a picture we can read
    EncodeFailed, // the JPEG encoder failed
    WriteFailed,  // the file could not be written; any previous file is intact
};

// What became of one frame; `error` says why, in plain words, when it was not saved.
struct ComposeResult {
    ComposeStatus status = ComposeStatus::Saved;
    QString error;

    bool Ok() const { return status == ComposeStatus::Saved; }
    bool operator==(ComposeStatus other) const { return status == other; }
};

// Draws the caption and then the watermark of `params` onto `frame`, both made
// anew for this one frame at the frame's resolution.
void DrawOverlay(QImage& frame, const settings::OverlaySettings& params);

// Saves one camera's frames straight from the JPEGs it sends. A 4:2:0 frame
// (what cameras send) keeps its DCT coefficients from the camera's file to the
// saved one, scaled to quality 100's steps (JpegRequantizer); only the cells
// the caption and the watermark ink are decoded to their planes, drawn on and
// transformed back. A 4:2:0 frame libjpeg will not read that way is decoded to
// its planes, drawn on over the additions' rectangles and encoded again; any
// other frame is decoded to pixels, drawn on as DrawOverlay draws and encoded
// again. The codecs and the buffers are kept from one save to the next, and so
// are the caption and the watermark, made again only when their settings or
// the watermark's file change (KeptOverlay). One per camera, user-interface
// thread.
class FrameComposer {
public:
    // The camera's JPEG, decorated, as a JPEG of quality 100 at `path`, written
    // atomically; BadFrame when it does not decode.
    ComposeResult ComposeAndSaveJpeg(std::span<const std::uint8_t> jpeg,
                                     const settings::OverlaySettings& params, const QString& path);
    // A picture a video camera decoded (4:2:0 planes), decorated and saved
    // the same way, with no detour through pixels.
    ComposeResult ComposeAndSavePlanes(const media::YcbcrPlanes& picture,
                                       const settings::OverlaySettings& params,
                                       const QString& path);
    // How often the kept caption and watermark were made.
    KeptOverlay::Made OverlayMade() const { return overlay_.HowOftenMade(); }

private:
    // The frame the requantizer read, drawn on, into output_.
    ComposeResult Requantize(const settings::OverlaySettings& params);
    // Any other frame: decoded, drawn on and encoded into output_.
    ComposeResult DecodeAndEncode(std::span<const std::uint8_t> jpeg,
                                  const settings::OverlaySettings& params);

    imaging::JpegRequantizer requantizer_;
    media::JpegDecoder decoder_;
    imaging::JpegEncoder encoder_;
    media::YcbcrPlanes planes_; // a 4:2:0 frame decoded, drawn on in place
    QImage pixels_;             // any other frame, decoded to pixels
    QByteArray output_;         // the encoded file
    KeptOverlay overlay_;       // at 96 dpi: a camera's JPEG gives no resolution
};

} // namespace qb::capture
