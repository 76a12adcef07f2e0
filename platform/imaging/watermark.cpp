/*
 * Loads a picture file, makes a range of its colours transparent and paints the result scaled. A
 * path becomes bytes in ReadRegularFile, an image in ReadPicture, and a logged warning with a null
 * image in LoadPicture when either step fails. KeptWatermark::Keyed runs this chain only when the
 * file's stamp or the key calls for it, and holds both the unkeyed and the keyed picture, so a new
 * key alone needs no new read. It changes its members without a lock, so calls on one object must
 * not overlap.
 */
#include "platform/imaging/watermark.h"

#include <cerrno>
#include <cstring>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/core/unique_fd.h"
#include "platform/imaging/imaging_log.h"

namespace qb::imaging {
namespace {

// One inverted channel, such as red 10 to 5, is enough to match no pixel, so KeyedPicture can skip
// its pass over the pixels.
bool KeysSomething(const ColorKey& k) {
    return k.lowRed <= k.highRed && k.lowGreen <= k.highGreen && k.lowBlue <= k.highBlue;
}

bool InRange(int value, std::uint8_t low, std::uint8_t high) {
    return value >= low && value <= high;
}

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The whole file, or why it is not read.
std::optional<QByteArray> ReadRegularFile(const QString& path, QString& failure) {
    // Not blocking: opening a FIFO for reading would wait for a writer.
    const core::UniqueFd fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.Valid()) {
        failure = SystemText(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        failure = SystemText(errno);
        return std::nullopt;
    }
    // Type and size come from the open descriptor, not from the path, so they describe the very
    // file that is read below even if the path is replaced meanwhile.
    if (!S_ISREG(info.st_mode)) {
        failure = QStringLiteral("not a regular file");
        return std::nullopt;
    }
    if (info.st_size > kMaxPictureFileBytes) {
        failure = QStringLiteral("larger than %1 MiB").arg(kMaxPictureFileBytes / (1024 * 1024));
        return std::nullopt;
    }
    // The file may grow meanwhile: no more than the bound is read.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.Get(), bytes.data() + got, std::size_t(bytes.size() - got));
        // A signal arrived before any byte was read; the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failure = SystemText(errno);
            return std::nullopt;
        }
        // End of file. It may come before the size fstat gave, if the file shrank; the truncate
        // below drops the unfilled tail.
        if (n == 0)
            break;
        got += n;
    }
    // The buffer's extra byte makes growth visible: a file of exactly 67108864 bytes passes the
    // first check, and if one more is appended, got reaches 67108865 and the file is refused here.
    if (got > kMaxPictureFileBytes) {
        failure = QStringLiteral("larger than %1 MiB").arg(kMaxPictureFileBytes / (1024 * 1024));
        return std::nullopt;
    }
    bytes.truncate(got);
    return bytes;
}

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

std::int64_t Nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * kNsPerSecond + t.tv_nsec;
}

// A file's times move in steps of the kernel's clock tick (a few
// milliseconds), so a file written again within one step keeps its times: one
// modified less than this long before it was read is read again next time.
constexpr std::int64_t kSettleNs = 2 * kNsPerSecond;

// Follows links, so the stamp is that of the file a link leads to. An empty path, a missing file
// and anything not regular share the default stamp, which makes a file that stays missing compare
// as unchanged.
KeptWatermark::Stamp StampOf(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return {};
    return {true,
            static_cast<std::int64_t>(st.st_dev),
            static_cast<std::int64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            Nanoseconds(st.st_mtim),
            Nanoseconds(st.st_ctim)};
}

// The wall clock, because file times are wall-clock times and Keyed compares the two.
std::int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

} // namespace

PictureRead ReadPicture(const QString& path) {
    // No path is not a failure: the empty failure text keeps LoadPicture from logging.
    if (path.isEmpty())
        return {};
    QString failure;
    std::optional<QByteArray> bytes = ReadRegularFile(path, failure);
    if (!bytes)
        return {{}, failure};
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A small file may describe a huge picture: its size is checked before it is decoded.
    const QSize size = reader.size();
    // Multiplied in 64 bits, since 100000 x 50000 would overflow an int. A format that does not
    // tell its size beforehand gives an invalid one and goes on to be decoded.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels)
        return {{},
                QStringLiteral("%1 x %2 pixels, more than %3 million")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(kMaxPicturePixels / 1'000'000)};
    QImage picture = reader.read();
    if (picture.isNull())
        return {{}, reader.errorString()};
    return {picture, {}};
}

QImage LoadPicture(const QString& path) {
    PictureRead read = ReadPicture(path);
    if (!read.failure.isEmpty()) {
        QString shown = path;
        // Control characters become '?', so that a line feed in a file name cannot split the log
        // line.
        for (QChar& c : shown) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = u'?';
        }
        qCWarning(lcImaging).noquote()
            << QStringLiteral("picture %1 not read (%2); saving without it")
                   .arg(shown, read.failure);
    }
    return std::move(read.picture);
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
        // scanLine detaches shared pixels first, so the caller's picture keeps its colours even if
        // the conversion above only shared them.
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            const QRgb p = row[x];
            if (InRange(qRed(p), k.lowRed, k.highRed) &&
                InRange(qGreen(p), k.lowGreen, k.highGreen) &&
                InRange(qBlue(p), k.lowBlue, k.highBlue))
                row[x] = 0;
        }
    }
    return keyed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

const QImage& KeptWatermark::Keyed(const QString& path, const std::optional<ColorKey>& key) {
    // Taken before the file is read: a change during the read then shows as a different stamp at
    // the next call.
    const Stamp stamp = StampOf(path);
    // An unsettled file counts as changed even when its path and stamp are the same.
    const bool fileChanged = !looked_ || path != path_ || stamp != stamp_ || !settled_;
    if (fileChanged) {
        path_ = path;
        stamp_ = stamp;
        looked_ = true;
        picture_ = QImage();
        // Stays true when there is no regular file, so a missing one is not tried again on each
        // call.
        settled_ = true;
        if (stamp.regularFile) {
            picture_ = LoadPicture(path);
            ++reads_;
            // A file modified at 10.0 s and read at 11.0 s is unsettled, as 10.0 is not below 9.0;
            // read again at 12.5 s, it settles. One whose time lies in the future is read on each
            // call until the clock is more than two seconds past it.
            settled_ = stamp.modifiedNs < NowNs() - kSettleNs;
        } else if (!path.isEmpty()) {
            LoadPicture(path); // reads nothing but says, once, why there is no picture
        }
    }
    // Keying starts from the unkeyed picture_, so pixels cleared by an earlier key come back. The
    // reference returned earlier then shows the new picture.
    if (fileChanged || key != key_) {
        keyed_ = KeyedPicture(picture_, key);
        key_ = key;
        ++keyings_;
    }
    return keyed_;
}

void DrawPicture(QPainter& painter, const QImage& picture, const QRectF& target) {
    if (picture.isNull() || target.width() == 0 || target.height() == 0)
        return;
    // A negative side mirrors the picture along it; Qt itself would draw nothing.
    const bool flipX = target.width() < 0;
    const bool flipY = target.height() < 0;
    // The mirrored copy goes into the normalized rectangle: a target at x 100 with width -40
    // covers x 60 to 100, flipped left to right.
    const QImage source = flipX || flipY ? picture.mirrored(flipX, flipY) : picture;
    // Saved and restored so that the smoothing hint does not stay on the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target.normalized(), source, QRectF(source.rect()));
    painter.restore();
}

} // namespace qb::imaging
