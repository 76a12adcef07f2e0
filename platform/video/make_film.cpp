/*
 * Feeds the stills one by one to a FilmWriter and moves the finished file into place. A still that
 * fails is reported and passed over, while cancelling or a failure of the writer stops the loop.
 * From then on result.failure decides: unset, the film is completed and renamed; set, the partial
 * file is removed.
 */
#include "platform/video/make_film.h"

#include <cstdio>

#include <QFile>
#include <QFileInfo>

namespace qb::video {
namespace {

// A picture file larger than this is no camera's still.
constexpr qint64 kMaxStillBytes = 256 * 1024 * 1024;

std::optional<QString> ReadStill(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // Checked before the buffer grows to the file's size.
    if (file.size() > kMaxStillBytes)
        return QStringLiteral("larger than %1 MiB").arg(kMaxStillBytes / (1024 * 1024));
    // The same buffer for every still: the memory follows the largest one.
    bytes.resize(file.size());
    if (file.read(bytes.data(), bytes.size()) != bytes.size())
        return file.errorString();
    return std::nullopt;
}

} // namespace

FilmResult MakeFilm(const std::vector<QString>& stills, const QString& out,
                    const FilmFormat& format, const FilmProgress& progress,
                    const SkippedStill& skipped, const std::atomic<bool>* cancel) {
    FilmResult result;
    const QFileInfo target(out);
    // For /a/b.mp4 this is /a/.b.mp4.part: the same folder, so the rename needs no copy across
    // disks.
    const QString partial =
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
    QFile::remove(partial);
    {
        // The inner scope destroys the writer, and so closes its file, before the rename or
        // removal below.
        FilmWriter writer;
        writer.Begin(partial, format);
        QByteArray bytes;
        const int total = static_cast<int>(stills.size());
        for (int i = 0; i < total; ++i) {
            if (cancel && cancel->load()) {
                result.failure = QStringLiteral("stopped");
                break;
            }
            std::optional<QString> why = ReadStill(stills[i], bytes);
            if (!why) {
                why = writer.AddJpeg(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     static_cast<std::size_t>(bytes.size()));
            }
            // Tested before `why`, since AddJpeg returns the film's failure too and it would be
            // counted as a skipped still.
            if (!writer.Failure().isEmpty()) {
                result.failure = writer.Failure();
                break;
            }
            if (why) {
                ++result.skipped;
                if (skipped)
                    skipped(stills[i], *why);
            }
            if (progress)
                progress(i + 1, total);
        }
        if (!result.failure)
            result.failure = writer.Finish();
        result.frames = writer.Frames();
        result.size = writer.Size();
    }
    // std::rename replaces an existing film on POSIX systems, where QFile::rename would refuse.
    if (!result.failure && std::rename(QFile::encodeName(partial).constData(),
                                       QFile::encodeName(out).constData()) != 0) {
        result.failure = QStringLiteral("cannot rename %1 to %2").arg(partial, out);
    }
    if (result.failure)
        QFile::remove(partial);
    return result;
}

} // namespace qb::video
