/*
 * Loads a picture, makes the pixels of a colour range transparent and paints the result scaled
 * into a rectangle. The three steps share no state and hand a QImage from one to the next. A null
 * image gives a null image or draws nothing, so a failed load can go through all of them
 * unchecked.
 */
#include "platform/imaging/watermark.h"

#include <QImageReader>
#include <QPainter>

namespace qb::imaging {
namespace {

bool KeysSomething(const ColorKey& k) {
    return k.lowRed <= k.highRed && k.lowGreen <= k.highGreen && k.lowBlue <= k.highBlue;
}

bool InRange(int value, std::uint8_t low, std::uint8_t high) {
    return value >= low && value <= high;
}

} // namespace

QImage LoadPicture(const QString& path) {
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    return reader.read();
}

QImage KeyedPicture(const QImage& picture, const std::optional<ColorKey>& key) {
    if (picture.isNull())
        return {};
    if (!key || !KeysSomething(*key))
        return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    // Compare straight (not premultiplied) colours, as the picture defines them.
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
    if (keyed.isNull())
        return {};
    const ColorKey& k = *key;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            const QRgb p = row[x];
            // Alpha plays no part in the match. With 250 to 255 in each channel, the colour 252,
            // 255, 250 is cleared and 252, 249, 250 stays.
            if (InRange(qRed(p), k.lowRed, k.highRed) &&
                InRange(qGreen(p), k.lowGreen, k.highGreen) &&
                InRange(qBlue(p), k.lowBlue, k.highBlue))
                row[x] = 0;
        }
    }
    return keyed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void DrawPicture(QPainter& painter, const QImage& picture, const QRectF& target) {
    if (picture.isNull() || target.width() == 0 || target.height() == 0)
        return;
    // A negative side mirrors the picture along it; Qt itself would draw nothing.
    const bool flipX = target.width() < 0;
    const bool flipY = target.height() < 0;
    const QImage source = flipX || flipY ? picture.mirrored(flipX, flipY) : picture;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Normalizing keeps the area covered: x 100 with width -40 becomes x 60 with width 40, and the
    // mirroring is already in the source.
    painter.drawImage(target.normalized(), source, QRectF(source.rect()));
    painter.restore();
}

} // namespace qb::imaging
