#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include <QDate>
#include <QString>
#include <QTimeZone>

#include "platform/video/make_film.h"
#include "retention/ledger.h"
#include "settings/camera_settings.h"

namespace qb::core {
class Clock;
}

namespace qb::retention {

// The film's name: the camera's file name stem without its time conversions
// ("door-%Y%m%d-%H%M%S" gives "door"), "image" when nothing is left, then the
// day: "door-20261216.mp4".
QString FilmName(const QString& fileStem, const QDate& day);

// One camera's daily film. With "TimeLapse" on, the first tick after midnight
// makes its stills of the previous day (the ledger's, in the order saved) into
// NAME-YYYYMMDD.mp4 in its save folder, on a thread of its own at the lowest
// priority; a later tick takes the result, marks the stills as filmed (so
// retention may delete them) and logs it with its frame count. A day missed
// while the program was not running is made at the next start. A film that
// fails is tried again an hour later; after three failures the day is given
// up (logged) so that its stills do not outstay the limits. A file of that
// name that is already there is left alone: the film takes the next free
// name (NAME-YYYYMMDD-2.mp4).
class TimeLapseJob {
public:
    TimeLapseJob(Ledger& ledger, const core::Clock& clock, QString cameraKey, QString logName,
                 QTimeZone zone = QTimeZone::systemTimeZone());
    // Stops a film being made (its partial file is removed) and waits for the thread.
    ~TimeLapseJob();
    TimeLapseJob(const TimeLapseJob&) = delete;
    TimeLapseJob& operator=(const TimeLapseJob&) = delete;

    // Cheap: call it often (the camera's ticks). Looks for a day to film at
    // most once a minute, and only with "TimeLapse" on.
    void Tick(const settings::CameraSettings& settings);
    bool Running() const { return thread_.joinable(); }
    // Waits for the film being made and takes its result (tests, the end of a run).
    void Finish();

    static constexpr int kMaxTries = 3;
    static constexpr std::int64_t kRetrySeconds = 3600;

private:
    struct Film {
        QDate day;
        std::int64_t from = 0;
        std::int64_t to = 0;
        QString path;
        int fps = 0;
        std::int64_t started = 0;
    };
    std::int64_t StartOf(const QDate& day) const;
    void Start(const Film& film, std::vector<QString> stills);
    void TakeResult();

    Ledger& ledger_;
    const core::Clock& clock_;
    QString cameraKey_;
    QString logName_;
    QTimeZone zone_;
    std::optional<std::int64_t> lastLook_;
    std::optional<std::int64_t> retryAfter_;
    std::map<QDate, int> failures_;

    Film film_;
    video::FilmResult result_;
    std::atomic<bool> done_{false};
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

} // namespace qb::retention
