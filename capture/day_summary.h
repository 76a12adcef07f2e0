#pragma once
#include <cstdint>
#include <optional>

#include <QDate>
#include <QString>

namespace qb::capture {

// What a camera did in one local day, told in one log line once the day is over.
class DaySummary {
public:
    void Saved(std::int64_t bytes);
    void SaveFailed() { ++saveFailures_; }
    void Uploaded() { ++uploads_; }
    void UploadFailed() { ++uploadFailures_; }

    // At a clock reading (seconds since 1970): the line for the day that has
    // ended since the last call, if one has ("2026-12-30: saved 8640 images,
    // 7.9 GiB, ..."), with the free space of the save folder; the counts start
    // again. The first call only marks the day it is.
    std::optional<QString> LineIfTheDayEnded(std::int64_t now, const QString& saveFolder);

private:
    QDate day_;
    int saves_ = 0;
    int saveFailures_ = 0;
    int uploads_ = 0;
    int uploadFailures_ = 0;
    std::int64_t bytes_ = 0;
};

} // namespace qb::capture
