/*
 * Composes a camera frame with its overlay and saves it as a JPEG file, by whichever of several
 * routes suits the input. Each route leaves its encoded bytes in output_, and Write runs only
 * after that has succeeded, so a frame that cannot be read or encoded never reaches the disk.
 * Within a route, overlay_.Update has to come before PlanarLayers, InkedCells or Draw, because
 * these answer for the settings and frame size last given. The codecs and buffers are members
 * overwritten by the next save, so calls on one composer must not overlap.
 */
#include "capture/compose.h"

#include <QPainter>

#include "platform/imaging/atomic_file.h"
#include "platform/imaging/planar_canvas.h"

namespace qb::capture {
namespace {

constexpr int kJpegQuality = 100;

// The painter lives only in this function, so painting has ended by the time the caller hands the
// frame to the encoder.
void DrawKept(QImage& frame, const KeptOverlay& overlay) {
    if (overlay.Empty())
        return;
    QPainter painter(&frame);
    overlay.Draw(painter);
}

// The encoders report by text, and an empty one means success. The result is then Ok, although
// nothing is on disk yet: it only lets the caller go on to Write.
ComposeResult Encoded(const QString& error) {
    if (!error.isEmpty())
        return {ComposeStatus::EncodeFailed, QStringLiteral("JPEG encoding: ") + error};
    return {};
}

ComposeResult Write(const QString& path, const QByteArray& jpeg) {
    const imaging::WriteResult written = imaging::WriteFileAtomically(path, jpeg);
    if (!written.Ok())
        return {ComposeStatus::WriteFailed, written.error};
    return {};
}

} // namespace

ComposeResult FrameComposer::ComposeAndSaveJpeg(std::span<const std::uint8_t> jpeg,
                                                const settings::OverlaySettings& params,
                                                const QString& path) {
    // Read leaves the frame inside requantizer_, where Requantize picks it up. Its error text is
    // dropped on purpose, as DecodeAndEncode then judges the same bytes for itself.
    const ComposeResult encoded =
        requantizer_.Read(jpeg).isEmpty() ? Requantize(params) : DecodeAndEncode(jpeg, params);
    if (!encoded.Ok())
        return encoded;
    return Write(path, output_);
}

ComposeResult FrameComposer::ComposeAndSavePlanes(const media::YcbcrPlanes& picture,
                                                  const settings::OverlaySettings& params,
                                                  const QString& path) {
    if (picture.count != 3 || picture.size.width <= 0 || picture.size.height <= 0)
        return {ComposeStatus::BadFrame, QStringLiteral("the picture has no 4:2:0 planes")};
    // The camera's picture stays as it is for the live view: the drawing goes
    // onto a copy.
    media::CopyPlanes(picture, planes_);
    const imaging::Ycbcr420 planes{picture.size.width, picture.size.height, planes_.data,
                                   planes_.stride};
    overlay_.Update(params, QSize(picture.size.width, picture.size.height));
    for (const imaging::PlanarLayer& layer : overlay_.PlanarLayers())
        imaging::BlendPlanarLayer(planes, layer);
    const ComposeResult encoded = Encoded(encoder_.EncodeInto(planes, kJpegQuality, output_));
    if (!encoded.Ok())
        return encoded;
    return Write(path, output_);
}

ComposeResult FrameComposer::Requantize(const settings::OverlaySettings& params) {
    overlay_.Update(params, QSize(requantizer_.Width(), requantizer_.Height()));
    // This reference stays good through the loop: InkedCells calls PlanarLayers again, but with
    // unchanged inputs that call returns without rebuilding the list.
    const std::vector<imaging::PlanarLayer>& layers = overlay_.PlanarLayers();
    for (const QPoint cell : overlay_.InkedCells()) {
        // Cells are counted in whole cells and layers are placed in pixels: with a cell size of S,
        // cell (2, 1) starts at pixel (2S, S). Each cell is listed once, so both layers are
        // blended in a single redraw of it.
        const QPoint origin = cell * imaging::kYcbcr420CellSize;
        requantizer_.Redraw(cell.x(), cell.y(), [&](const imaging::Ycbcr420& planes) {
            for (const imaging::PlanarLayer& layer : layers)
                imaging::BlendPlanarLayer(planes, origin, layer);
        });
    }
    return Encoded(requantizer_.WriteInto(output_));
}

ComposeResult FrameComposer::DecodeAndEncode(std::span<const std::uint8_t> jpeg,
                                             const settings::OverlaySettings& params) {
    const ComposeResult unreadable{ComposeStatus::BadFrame,
                                   QStringLiteral("the frame is not a picture that can be read")};
    const std::optional<media::PixelSize> size = decoder_.ReadHeader(jpeg.data(), jpeg.size());
    if (!size)
        return unreadable;
    if (decoder_.IsYcbcr420(jpeg.data(), jpeg.size())) {
        if (!decoder_.DecodeYcbcr(jpeg.data(), jpeg.size(), *size, planes_,
                                  media::JpegDecoder::Quality::Exact))
            return unreadable;
        const imaging::Ycbcr420 picture{size->width, size->height, planes_.data, planes_.stride};
        overlay_.Update(params, QSize(size->width, size->height));
        for (const imaging::PlanarLayer& layer : overlay_.PlanarLayers())
            imaging::BlendPlanarLayer(picture, layer);
        return Encoded(encoder_.EncodeInto(picture, kJpegQuality, output_));
    }
    const QSize frame(size->width, size->height);
    // A null image has size 0 x 0, so the first frame allocates here as well. After a failed
    // allocation the image stays null, and the next frame tries again.
    if (pixels_.size() != frame) {
        pixels_ = QImage(frame, QImage::Format_RGB32);
        if (pixels_.isNull())
            return {ComposeStatus::BadFrame, QStringLiteral("not enough memory for the frame")};
        pixels_.setDotsPerMeterX(imaging::kFrameDotsPerMeter);
        pixels_.setDotsPerMeterY(imaging::kFrameDotsPerMeter);
    }
    // The buffer still holds the previous frame with its overlay, so the new frame has to be
    // decoded over it before anything is drawn.
    if (!decoder_.DecodeBgrx(jpeg.data(), jpeg.size(), *size, pixels_.bits(),
                             static_cast<int>(pixels_.bytesPerLine())))
        return unreadable;
    overlay_.Update(params, frame);
    DrawKept(pixels_, overlay_);
    return Encoded(encoder_.EncodeInto(pixels_, kJpegQuality, output_));
}

} // namespace qb::capture
