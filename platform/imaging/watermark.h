#pragma once
#include <QImage>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>

class QPainter;

namespace qb::imaging {

// Pixels whose red, green and blue each lie within [low, high] of their
// channel (both ends included) become fully transparent. A low above its
// high in any channel keys nothing.
struct ColorKey {
    std::uint8_t lowRed = 0, lowGreen = 0, lowBlue = 0;
    std::uint8_t highRed = 0, highGreen = 0, highBlue = 0;
};

// The picture in `path` in any format Qt reads; a null image when the file
// is missing or unreadable.
QImage LoadPicture(const QString& path);

// Returns `picture` as premultiplied ARGB with the key's pixels cleared.
QImage KeyedPicture(const QImage& picture, const std::optional<ColorKey>& key);

// Draws the whole picture scaled smoothly into `target`, honouring its alpha;
// a negative width or height mirrors it.
void DrawPicture(QPainter& painter, const QImage& picture, const QRectF& target);

} // namespace qb::imaging
