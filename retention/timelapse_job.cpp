/*
 * Makes one film per finished day out of the stills the ledger lists as awaiting one. The caller's
 * ticks drive it: a tick either takes the result of a finished thread or looks for the oldest
 * waiting day and starts a thread for it, so at most one film is made at a time. The worker reads
 * film_ and writes result_, then sets done_; the ticking side reads result_ only after that or
 * after a join. The outcome goes back to the ledger as the film state of that day.
 */
#include "retention/timelapse_job.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/core/clock.h"
#include "retention/retention_log.h"

namespace qb::retention {
namespace {

constexpr std::int64_t kLookInterval = 60;

// The thread only takes what the machine has spare.
void LowestPriority() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    // SCHED_IDLE accepts only a static priority of 0, which the empty braces give.
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
}

QString FreeName(const QString& folder, const QString& name) {
    const QString stem = name.chopped(4); // ".mp4"
    QString candidate = folder + u'/' + name;
    // exists() follows links and is false for a dangling one, so links are tested too. With
    // door-20261216.mp4 and door-20261216-2.mp4 already there, the result is door-20261216-3.mp4.
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = folder + u'/' + stem + u'-' + QString::number(n) + QStringLiteral(".mp4");
    return candidate;
}

} // namespace

QString FilmName(const QString& fileStem, const QDate& day) {
    static const QRegularExpression conversions(QStringLiteral("%."));
    QString stem = fileStem;
    stem.remove(conversions);
    // A slash would make the name point into a subfolder. "yard/door-%H" becomes "yard/door-",
    // then "yard-door-", and the loop below leaves "yard-door".
    stem.replace(u'/', u'-');
    while (!stem.isEmpty() && QStringLiteral("-_. ").contains(stem.back()))
        stem.chop(1);
    if (stem.isEmpty())
        stem = QStringLiteral("image");
    return stem + u'-' + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".mp4");
}

TimeLapseJob::TimeLapseJob(Ledger& ledger, const core::Clock& clock, QString cameraKey,
                           QString logName, QTimeZone zone)
    : ledger_(ledger), clock_(clock), cameraKey_(std::move(cameraKey)),
      logName_(std::move(logName)), zone_(std::move(zone)) {}

TimeLapseJob::~TimeLapseJob() {
    // Set before the join so that MakeFilm can stop early. The join is needed because a
    // std::thread destroyed while joinable ends the program.
    cancel_ = true;
    if (thread_.joinable())
        thread_.join();
}

std::int64_t TimeLapseJob::StartOf(const QDate& day) const {
    return QDateTime(day, QTime(0, 0), zone_).toSecsSinceEpoch();
}

void TimeLapseJob::Tick(const settings::CameraSettings& settings) {
    if (thread_.joinable()) {
        if (done_.load(std::memory_order_acquire))
            TakeResult();
        return;
    }
    const std::int64_t now = clock_.Now();
    if (!settings.retention.timeLapse || !ledger_.Usable())
        return;
    // The first comparison lets a clock that was set back look at once rather than wait until it
    // has caught up.
    if (lastLook_ && now >= *lastLook_ && now - *lastLook_ < kLookInterval)
        return;
    lastLook_ = now;
    // The wait holds for every day and not just the failed one, since the oldest is looked up
    // first.
    if (retryAfter_ && now < *retryAfter_)
        return;

    const QDate today = QDateTime::fromSecsSinceEpoch(now, zone_).date();
    const auto oldest = ledger_.OldestAwaiting(cameraKey_, StartOf(today));
    if (!oldest)
        return;
    Film film;
    film.day = QDateTime::fromSecsSinceEpoch(*oldest, zone_).date();
    film.from = StartOf(film.day);
    // The next midnight by the calendar, not 86400 seconds on: a day on which the clocks change
    // may have 23 or 25 hours.
    film.to = StartOf(film.day.addDays(1));
    film.fps = settings.retention.FilmFps();
    film.started = now;
    const std::vector<SavedFile> files = ledger_.Awaiting(cameraKey_, film.from, film.to);
    std::vector<QString> stills;
    stills.reserve(files.size());
    for (const SavedFile& file : files)
        stills.push_back(file.path);
    if (stills.empty())
        return;
    const QString folder = !settings.saveFolder.isEmpty()
                               ? settings.saveFolder
                               : QFileInfo(stills.front()).absolutePath();
    film.path = FreeName(QDir::cleanPath(folder), FilmName(settings.fileName, film.day));
    Start(film, std::move(stills));
}

void TimeLapseJob::Start(const Film& film, std::vector<QString> stills) {
    film_ = film;
    // Reset before the thread exists, since a leftover true in done_ would make the next tick join
    // a film still being made.
    done_ = false;
    cancel_ = false;
    thread_ = std::thread([this, stills = std::move(stills)] {
        LowestPriority();
        result_ = video::MakeFilm(stills, film_.path, video::FilmFormat{.fps = film_.fps}, {}, {},
                                  &cancel_);
        done_.store(true, std::memory_order_release);
    });
}

void TimeLapseJob::Finish() {
    if (!thread_.joinable())
        return;
    thread_.join();
    TakeResult();
}

void TimeLapseJob::TakeResult() {
    if (thread_.joinable())
        thread_.join();
    const QString day = film_.day.toString(Qt::ISODate);
    if (result_.Ok()) {
        ledger_.SetFilmState(cameraKey_, film_.from, film_.to, FilmState::Filmed);
        failures_.erase(film_.day);
        retryAfter_.reset();
        qCInfo(lcRetention).noquote()
            << QStringLiteral("camera %1: film of %2 made: %3, %4 frames at %5 fps, %6 stills "
                              "skipped, %7 s")
                   .arg(logName_, day, film_.path)
                   .arg(result_.frames)
                   .arg(film_.fps)
                   .arg(result_.skipped)
                   .arg(clock_.Now() - film_.started);
        return;
    }
    // Failures 1 and 2 set a retry and the third gives the day up. The counts live in memory, so a
    // restart counts from zero.
    const int failures = ++failures_[film_.day];
    if (failures >= kMaxTries) {
        ledger_.SetFilmState(cameraKey_, film_.from, film_.to, FilmState::GivenUp);
        failures_.erase(film_.day);
        qCWarning(lcRetention).noquote()
            << QStringLiteral("camera %1: film of %2 not made (%3), given up after %4 tries; "
                              "its stills are kept only as the limits say")
                   .arg(logName_, day, *result_.failure)
                   .arg(failures);
        return;
    }
    retryAfter_ = clock_.Now() + kRetrySeconds;
    qCWarning(lcRetention).noquote()
        << QStringLiteral("camera %1: film of %2 not made (%3); tried again in an hour")
               .arg(logName_, day, *result_.failure);
}

} // namespace qb::retention
