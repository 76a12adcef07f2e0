/*
 * Counts a camera's saves and uploads and turns them into one line when the local date moves on.
 * The day closes only when LineIfTheDayEnded is called, so whatever is counted between midnight
 * and that call still belongs to the old day.
 */
#include "capture/day_summary.h"

#include <QDateTime>
#include <QLocale>
#include <QStorageInfo>

namespace qb::capture {

void DaySummary::Saved(std::int64_t bytes) {
    ++saves_;
    bytes_ += bytes;
}

std::optional<QString> DaySummary::LineIfTheDayEnded(std::int64_t now, const QString& saveFolder) {
    const QDate today = QDateTime::fromSecsSinceEpoch(now).date();
    if (!day_.isValid() || today <= day_) {
        if (!day_.isValid())
            day_ = today;
        return std::nullopt; // a clock set back counts on into the same day
    }
    const QLocale c = QLocale::c();
    QString line = QStringLiteral("%1: saved %2 images (%3), %4 not saved; uploaded %5, %6 failed")
                       .arg(day_.toString(Qt::ISODate))
                       .arg(saves_)
                       .arg(c.formattedDataSize(bytes_, 1, QLocale::DataSizeTraditionalFormat))
                       .arg(saveFailures_)
                       .arg(uploads_)
                       .arg(uploadFailures_);
    // The free space is an extra: with no folder set, or a disk that is not ready, the line goes
    // out without it.
    const QStorageInfo disk(saveFolder);
    if (!saveFolder.isEmpty() && disk.isValid() && disk.isReady())
        line += QStringLiteral("; %1 free in %2")
                    .arg(c.formattedDataSize(disk.bytesAvailable(), 1,
                                             QLocale::DataSizeTraditionalFormat),
                         saveFolder);
    *this = DaySummary{};
    // The reset has cleared the date too; left invalid, it would make the next call count as a
    // first one.
    day_ = today;
    return line;
}

} // namespace qb::capture
