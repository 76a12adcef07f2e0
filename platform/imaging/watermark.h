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

    bool operator==(const ColorKey&) const = default;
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

// The keyed picture of one watermark file, kept from call to call. The file
// is read again only when it has changed on disk (its size, times or identity
// differ, or it appeared or went), or when it had changed too shortly before it
// was read to trust its times; it is keyed again only then or when the key
// changes. A missing or unreadable file gives a null picture, and costs one
// look at its times per call until it changes. Only a regular file (or a link
// to one) is read.
class KeptWatermark {
public:
    // The picture of `path` as KeyedPicture gives it with `key`.
    const QImage& Keyed(const QString& path, const std::optional<ColorKey>& key);

    // How often a file was read, and the kept picture made again (read or
    // keyed anew); it changes only when Keyings() does.
    int Reads() const { return reads_; }
    int Keyings() const { return keyings_; }

    // What tells a file's version apart: when two looks give the same, the
    // file is taken to be unchanged.
    struct Stamp {
        bool regularFile = false;
        std::int64_t device = 0, inode = 0, size = 0;
        std::int64_t modifiedNs = 0, changedNs = 0;
        bool operator==(const Stamp&) const = default;
    };

private:
    QString path_;
    Stamp stamp_;
    bool looked_ = false;
    bool settled_ = false; // changed long enough before it was read to trust its times
    QImage picture_;
    std::optional<ColorKey> key_;
    QImage keyed_;
    int reads_ = 0;
    int keyings_ = 0;
};

// Draws the whole picture scaled smoothly into `target`, honouring its alpha;
// a negative width or height mirrors it.
void DrawPicture(QPainter& painter, const QImage& picture, const QRectF& target);

} // namespace qb::imaging
