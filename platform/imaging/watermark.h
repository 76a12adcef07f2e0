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

// Bounds of a picture file that is read: its size on disk and its pixels.
inline constexpr qint64 kMaxPictureFileBytes = 64 * 1024 * 1024;
inline constexpr qint64 kMaxPicturePixels = 40'000'000;

// A picture read from a file, or why there is none.
struct PictureRead {
    QImage picture;  // null when none was read
    QString failure; // empty when read, or when no path was given
};

// The picture in `path` in any format Qt reads. Only a regular file is read,
// opened without blocking (a FIFO or a device at the path never holds the
// caller), and only within the bounds above.
PictureRead ReadPicture(const QString& path);

// ReadPicture's picture; a failure is logged (quillbeam.imaging) and gives a
// null image, so a save goes on without the picture.
QImage LoadPicture(const QString& path);

// Returns `picture` as premultiplied ARGB with the key's pixels cleared.
QImage KeyedPicture(const QImage& picture, const std::optional<ColorKey>& key);

// Draws the whole picture scaled smoothly into `target`, honouring its alpha;
// a negative width or height mirrors it.
void DrawPicture(QPainter& painter, const QImage& picture, const QRectF& target);

} // namespace qb::imaging
