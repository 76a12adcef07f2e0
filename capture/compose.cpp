#include "capture/compose.h"

#include <QPainter>

#include "platform/imaging/atomic_file.h"
#include "platform/imaging/caption.h"
#include "platform/imaging/caption_font.h"
#include "platform/imaging/jpeg_encoder.h"
#include "platform/imaging/packed_dib.h"
#include "platform/imaging/watermark.h"

namespace qb::capture {
namespace {

constexpr int kJpegQuality = 100;

void DrawCaptionOf(QPainter& painter, const QImage& frame, const settings::OverlaySettings& p) {
    if (p.captionText.isEmpty())
        return;
    const std::optional<QFont> font = imaging::CaptionFont(p.captionFont);
    if (!font)
        return; // no usable font: the frame is still saved without a caption
    imaging::CaptionLayout layout;
    layout.topLeft = QPointF(p.textX, p.textY);
    layout.vertical = p.verticalText != 0;
    if (p.useBox != 0) {
        layout.box = p.boxWidth != 0 && p.boxHeight != 0 ? QSizeF(p.boxWidth, p.boxHeight)
                                                         : QSizeF(frame.width(), frame.height());
    }
    imaging::DrawCaption(painter, p.captionText, *font, text::OpaqueColor(p.captionColor), layout);
}

void DrawWatermarkOf(QPainter& painter, const settings::OverlaySettings& p) {
    if (p.useWatermark != 1 || p.watermarkPath.toUcs4().size() > settings::kMaxWatermarkPathChars)
        return;
    const QImage picture = imaging::LoadPicture(p.watermarkPath);
    if (picture.isNull())
        return;
    std::optional<imaging::ColorKey> key;
    if (p.useTransparent != 0)
        key =
            imaging::ColorKey{p.lowRed, p.lowGreen, p.lowBlue, p.highRed, p.highGreen, p.highBlue};
    const bool sized = p.watermarkWidth != 0 && p.watermarkHeight != 0;
    // Floating-point rectangle: x + width may not fit in an int.
    const QRectF target(p.watermarkX, p.watermarkY, sized ? p.watermarkWidth : picture.width(),
                        sized ? p.watermarkHeight : picture.height());
    imaging::DrawPicture(painter, imaging::KeyedPicture(picture, key), target);
}

} // namespace

void DrawOverlay(QImage& frame, const settings::OverlaySettings& params) {
    if (params.captionText.isEmpty() && params.useWatermark != 1)
        return;
    QPainter painter(&frame);
    DrawCaptionOf(painter, frame, params);
    DrawWatermarkOf(painter, params);
}

ComposeStatus ComposeAndSaveDib(QByteArray dib, const settings::OverlaySettings& params,
                                const QString& path) {
    imaging::DibImage frame = imaging::ImageFromPackedDib(std::move(dib));
    if (!frame.ok())
        return ComposeStatus::BadFrame;
    DrawOverlay(frame.image, params);

    imaging::JpegEncoder encoder;
    const imaging::JpegResult jpeg = encoder.Encode(frame.image, kJpegQuality);
    if (!jpeg.ok())
        return ComposeStatus::EncodeFailed;
    if (!imaging::WriteFileAtomically(path, jpeg.jpeg).ok())
        return ComposeStatus::WriteFailed;
    return ComposeStatus::Saved;
}

} // namespace qb::capture
