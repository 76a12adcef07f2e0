/*
 * Draws a small watermark image and fills in overlay settings that point at it, so the benchmarks
 * compose the same additions at each frame size.
 */
#include "bench/bench_overlay.h"

#include <QDir>
#include <QImage>
#include <QPainter>

namespace qb::bench {

QString WriteWatermark(const QString& folder) {
    QImage mark(64, 64, QImage::Format_RGB32);
    mark.fill(Qt::white); // keyed away
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 30, 40));
    p.setPen(QPen(QColor(20, 20, 20), 3));
    p.drawEllipse(QRectF(6, 6, 52, 52));
    // The painter must let go of the image before it is saved.
    p.end();
    const QString path = QDir(folder).filePath(QStringLiteral("mark.png"));
    mark.save(path);
    return path;
}

settings::OverlaySettings BenchOverlay(const QString& watermark, int width, int height) {
    settings::OverlaySettings p;
    p.captionText = QStringLiteral("Quillbeam camera 1 - front door\r\nSaved every 10 seconds");
    p.textX = 20;
    p.textY = 20;
    p.captionColor = text::RGB(255, 255, 0);
    p.captionFont.lfHeight = -20;
    p.captionFont.lfWeight = 700;
    text::SetFaceName(p.captionFont, QStringLiteral("DejaVu Sans"));
    p.useWatermark = 1;
    p.watermarkPath = watermark;
    // 64 for the mark plus a 20-pixel margin: a 640-wide frame puts it at x 556 to 620.
    p.watermarkX = width - 84;
    p.watermarkY = height - 84;
    p.watermarkWidth = 64;
    p.watermarkHeight = 64;
    p.useTransparent = 1;
    // White (255) falls inside 250 to 255 on each channel; the disc's 200, 30, 40 does not.
    p.lowRed = p.lowGreen = p.lowBlue = 250;
    p.highRed = p.highGreen = p.highBlue = 255;
    return p;
}

} // namespace qb::bench
