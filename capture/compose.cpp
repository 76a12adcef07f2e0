/*
 * Draws the caption and watermark onto a frame and writes it as a JPEG file. Prepare turns the
 * settings into a laid-out caption and a loaded picture, which are then painted either on an RGB
 * image or on the planes of a 4:2:0 frame. FrameComposer chooses between the two by the frame's
 * own format and reuses its buffers from call to call; ComposeAndSaveDib takes a packed bitmap
 * instead. Both end in Write, and a frame that cannot be decoded or encoded returns before that,
 * leaving any file at the path as it was.
 */
#include "capture/compose.h"

#include <QPainter>

#include "platform/imaging/atomic_file.h"
#include "platform/imaging/caption.h"
#include "platform/imaging/caption_font.h"
#include "platform/imaging/packed_dib.h"
#include "platform/imaging/planar_canvas.h"
#include "platform/imaging/watermark.h"

namespace qb::capture {
namespace {

constexpr int kJpegQuality = 100;

// The caption and the watermark of one save, laid out and loaded for a frame.
struct PreparedOverlay {
    // Empty when there is no text or no usable font.
    std::optional<imaging::LaidOutCaption> caption;
    QColor captionColor;
    QImage watermark; // keyed; null when none is drawn
    // In frame pixels; it has a meaning only while the watermark is not null.
    QRectF watermarkTarget;
};

// `device` gives the resolution the caption is sized for.
PreparedOverlay Prepare(const settings::OverlaySettings& p, QSize frame,
                        const QPaintDevice* device) {
    PreparedOverlay prepared;
    if (!p.captionText.isEmpty()) {
        // Without a usable font the frame is still saved, without a caption.
        if (const std::optional<QFont> font = imaging::CaptionFont(p.captionFont)) {
            imaging::CaptionLayout layout;
            layout.topLeft = QPointF(p.textX, p.textY);
            layout.vertical = p.verticalText != 0;
            if (p.useBox != 0) {
                // Both sides must be set, or the box is the whole frame: 200 by 0 on a 640 by 480
                // frame gives 640 by 480.
                layout.box = p.boxWidth != 0 && p.boxHeight != 0
                                 ? QSizeF(p.boxWidth, p.boxHeight)
                                 : QSizeF(frame.width(), frame.height());
            }
            prepared.caption.emplace(p.captionText, *font, device, layout);
            prepared.captionColor = text::OpaqueColor(p.captionColor);
        }
    }
    // Only the value 1 turns the watermark on, as in the early returns of the drawing functions.
    // The path is counted in code points, so a character that takes two UTF-16 units counts once.
    if (p.useWatermark == 1 &&
        p.watermarkPath.toUcs4().size() <= settings::kMaxWatermarkPathChars) {
        const QImage picture = imaging::LoadPicture(p.watermarkPath);
        // A picture that cannot be loaded leaves the watermark null, and the frame is saved
        // without it.
        if (!picture.isNull()) {
            std::optional<imaging::ColorKey> key;
            if (p.useTransparent != 0)
                key = imaging::ColorKey{p.lowRed,  p.lowGreen,  p.lowBlue,
                                        p.highRed, p.highGreen, p.highBlue};
            // One side alone does not scale: 100 by 0 draws an 80 by 60 picture at 80 by 60.
            const bool sized = p.watermarkWidth != 0 && p.watermarkHeight != 0;
            // Floating-point rectangle: x + width may not fit in an int.
            prepared.watermarkTarget =
                QRectF(p.watermarkX, p.watermarkY, sized ? p.watermarkWidth : picture.width(),
                       sized ? p.watermarkHeight : picture.height());
            prepared.watermark = imaging::KeyedPicture(picture, key);
        }
    }
    return prepared;
}

void DrawCaptionOf(QPainter& painter, const PreparedOverlay& o) {
    if (o.caption)
        o.caption->draw(painter, o.captionColor);
}

void DrawWatermarkOf(QPainter& painter, const PreparedOverlay& o) {
    imaging::DrawPicture(painter, o.watermark, o.watermarkTarget);
}

// The pixels the watermark may draw on, with one more all round for smoothing.
QRect WatermarkBounds(const PreparedOverlay& o) {
    if (o.watermark.isNull())
        return {};
    // The corners must fit in an int before toAlignedRect converts them: x 2000000000 with width
    // 500000000 would end beyond its range. Clamped to this limit, even the full width of
    // 2000000000 fits.
    constexpr qreal kFar = 1.0e9;
    // A negative size is turned round first: x 100 with width -40 covers 60 to 100.
    return o.watermarkTarget.normalized()
        .intersected(QRectF(-kFar, -kFar, 2 * kFar, 2 * kFar))
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

// Caption first, watermark over it; each only over its own rectangle, or both
// over one where they overlap, so that the watermark covers the caption.
void DrawOverlayOnPlanes(const imaging::Ycbcr420& picture,
                         const settings::OverlaySettings& params) {
    if (params.captionText.isEmpty() && params.useWatermark != 1)
        return;
    // The planes are no paint device, so a one-pixel image lends its resolution to the layout. It
    // is the one set on pixels_ below, which keeps captions the same size for both kinds of frame.
    QImage metrics(1, 1, QImage::Format_RGB32); // the resolution the caption is sized for
    metrics.setDotsPerMeterX(imaging::kFrameDotsPerMeter);
    metrics.setDotsPerMeterY(imaging::kFrameDotsPerMeter);
    const PreparedOverlay o = Prepare(params, QSize(picture.width, picture.height), &metrics);
    const QRect captionArea = o.caption ? o.caption->bounds() : QRect();
    const QRect watermarkArea = WatermarkBounds(o);
    if (captionArea.intersects(watermarkArea)) {
        // A caption of 200 by 30 at (10, 10) and a watermark area of 100 by 100 at (150, 20) give
        // one area of 240 by 110 at (10, 10).
        imaging::DrawOverPlanes(picture, captionArea | watermarkArea, [&o](QPainter& painter) {
            DrawCaptionOf(painter, o);
            DrawWatermarkOf(painter, o);
        });
        return;
    }
    // Two separate areas leave the picture between them untouched.
    if (!captionArea.isEmpty())
        imaging::DrawOverPlanes(picture, captionArea,
                                [&o](QPainter& painter) { DrawCaptionOf(painter, o); });
    if (!watermarkArea.isEmpty())
        imaging::DrawOverPlanes(picture, watermarkArea,
                                [&o](QPainter& painter) { DrawWatermarkOf(painter, o); });
}

ComposeResult Write(const QString& path, const QByteArray& jpeg) {
    const imaging::WriteResult written = imaging::WriteFileAtomically(path, jpeg);
    if (!written.ok())
        return {ComposeStatus::WriteFailed, written.error};
    return {};
}

} // namespace

void DrawOverlay(QImage& frame, const settings::OverlaySettings& params) {
    if (params.captionText.isEmpty() && params.useWatermark != 1)
        return;
    const PreparedOverlay o = Prepare(params, frame.size(), &frame);
    // The painter ends with this function, before the caller encodes the image.
    QPainter painter(&frame);
    DrawCaptionOf(painter, o);
    DrawWatermarkOf(painter, o);
}

ComposeResult ComposeAndSaveDib(QByteArray dib, const settings::OverlaySettings& params,
                                const QString& path) {
    imaging::DibImage frame = imaging::ImageFromPackedDib(std::move(dib));
    if (!frame.ok())
        return {ComposeStatus::BadFrame,
                QStringLiteral("the frame is not a picture that can be read")};
    DrawOverlay(frame.image, params);

    imaging::JpegEncoder encoder;
    const imaging::JpegResult jpeg = encoder.Encode(frame.image, kJpegQuality);
    if (!jpeg.ok())
        return {ComposeStatus::EncodeFailed, QStringLiteral("JPEG encoding: ") + jpeg.error};
    return Write(path, jpeg.jpeg);
}

ComposeResult FrameComposer::ComposeAndSaveJpeg(std::span<const std::uint8_t> jpeg,
                                                const settings::OverlaySettings& params,
                                                const QString& path) {
    const ComposeResult unreadable{ComposeStatus::BadFrame,
                                   QStringLiteral("the frame is not a picture that can be read")};
    // The size comes from the header alone, because the buffers must fit before anything is
    // decoded.
    const std::optional<media::PixelSize> size = decoder_.readHeader(jpeg.data(), jpeg.size());
    if (!size)
        return unreadable;
    QString error;
    // A 4:2:0 frame is drawn on and encoded in its own planes, without an RGB image of the whole
    // frame.
    if (decoder_.isYcbcr420(jpeg.data(), jpeg.size())) {
        if (!decoder_.decodeYcbcr(jpeg.data(), jpeg.size(), *size, planes_,
                                  media::JpegDecoder::Quality::Exact))
            return unreadable;
        // This only points into planes_, so what is drawn through it is what gets encoded.
        const imaging::Ycbcr420 picture{size->width, size->height, planes_.data, planes_.stride};
        DrawOverlayOnPlanes(picture, params);
        error = encoder_.EncodeInto(picture, kJpegQuality, output_);
    } else {
        const QSize frame(size->width, size->height);
        // A null image has size 0 by 0, so the first frame allocates, as does the first one after
        // a failed allocation. Later frames of the same size reuse the memory.
        if (pixels_.size() != frame) {
            pixels_ = QImage(frame, QImage::Format_RGB32);
            if (pixels_.isNull())
                return {ComposeStatus::BadFrame, QStringLiteral("not enough memory for the frame")};
            // A new image starts with a default resolution, which would change the size of the
            // caption.
            pixels_.setDotsPerMeterX(imaging::kFrameDotsPerMeter);
            pixels_.setDotsPerMeterY(imaging::kFrameDotsPerMeter);
        }
        // Decoding overwrites the whole previous picture, including the overlay drawn on it.
        if (!decoder_.decodeBgrx(jpeg.data(), jpeg.size(), *size, pixels_.bits(),
                                 static_cast<int>(pixels_.bytesPerLine())))
            return unreadable;
        DrawOverlay(pixels_, params);
        error = encoder_.EncodeInto(pixels_, kJpegQuality, output_);
    }
    // Both encoder calls leave this text empty on success.
    if (!error.isEmpty())
        return {ComposeStatus::EncodeFailed, QStringLiteral("JPEG encoding: ") + error};
    return Write(path, output_);
}

} // namespace qb::capture
