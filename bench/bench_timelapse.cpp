// A day's film from its stills: quillbeam-timelapse against the ffmpeg command
// a user would type for the same film,
//   ffmpeg -framerate 25 -pattern_type glob -i '*.jpg' -c:v libx264 -preset veryfast out.mp4
// with the same encoder settings (libx264, preset veryfast, CRF 23, as many
// threads as the machine has, full-range 4:2:0), in alternated rounds of one
// run. CPU seconds (user and system, all threads) and peak memory come from
// each process's resource usage; memory is measured at a quarter of the
// stills too, to show that it does not grow with the day.
//
//   bench_timelapse [--stills 1000] [--rounds 2] [--size 1920x1080]
//
// The stills are camera-like 1080p JPEGs at quality 100, 4:2:0, as the program
// saves them: 48 distinct pictures (a moving car, the light changing, fresh
// sensor noise) that the day's names link to in turn, so a full day (8640)
// fits on any disk; both programs read the same files. They go where
// QB_BENCH_DIR says, else the system's temporary folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/support/camera_scene.h"

extern char** environ;

namespace {

struct Run {
    double cpuSeconds = -1;
    double wallSeconds = 0;
    long peakKiB = 0;
    bool Ok() const { return cpuSeconds >= 0; }
};

Run Spawn(const QString& program, const QStringList& arguments, const QString& folder) {
    std::vector<QByteArray> storage{program.toLocal8Bit()};
    for (const QString& a : arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The glob is read in the stills' folder.
    const QByteArray cwd = QFile::encodeName(folder);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.constData());
    Run run;
    timespec start{};
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    clock_gettime(CLOCK_MONOTONIC, &end);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.wallSeconds =
        double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9;
    run.peakKiB = usage.ru_maxrss;
    return run;
}

// The stills of one day, named as a camera names them, in a folder of their own.
bool MakeStills(const QString& folder, const QString& pool, int count, QSize size) {
    QDir().mkpath(pool);
    QDir().mkpath(folder);
    constexpr int kDistinct = 48;
    const QImage scene = qb::test::CameraScene(size.width(), size.height());
    std::uint32_t seed = 99;
    for (int i = 0; i < kDistinct; ++i) {
        const QString path = QStringLiteral("%1/still-%2.jpg").arg(pool).arg(i, 2, 10, QChar('0'));
        if (QFile::exists(path))
            continue;
        QImage frame = scene;
        QPainter p(&frame);
        p.fillRect(frame.rect(), QColor(0, 0, 40, 4 * (i % 24))); // the light of the day
        p.fillRect(QRect(i * size.width() / kDistinct, size.height() * 3 / 4, size.width() / 12,
                         size.height() / 14),
                   QColor(180, 30, 30));
        p.end();
        for (int y = 0; y < frame.height(); y += 1) {
            auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
            for (int x = 0; x < frame.width(); ++x) {
                seed ^= seed << 13;
                seed ^= seed >> 17;
                seed ^= seed << 5;
                const int n = static_cast<int>(seed % 7) - 3;
                const QRgb c = row[x];
                row[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255),
                              qBound(0, qBlue(c) + n, 255));
            }
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(qb::test::CameraJpeg(frame, TJSAMP_420, 100)) <= 0)
            return false;
    }
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1/cam-%2.jpg").arg(folder).arg(i, 5, 10, QChar('0'));
        const QString target =
            QStringLiteral("%1/still-%2.jpg").arg(pool).arg(i % kDistinct, 2, 10, QChar('0'));
        if (!QFile::exists(name) && !QFile::link(target, name))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int stills = 1000;
    int rounds = 2;
    QSize size(1920, 1080);
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--stills"))
            stills = std::max(8, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--size")) {
            const QStringList wh = args[i + 1].split(u'x');
            size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
        }
    }
    if (args.contains(QLatin1String("--help")) || args.size() % 2 == 0 || size.isEmpty()) {
        std::printf("Usage: bench_timelapse [--stills 1000] [--rounds 2] [--size 1920x1080]\n");
        return args.contains(QLatin1String("--help")) ? 0 : 2;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        std::printf("ffmpeg is not installed (scripts/setup installs it)\n");
        return 1;
    }
    const QString ours = QStringLiteral(QB_TIMELAPSE_TOOL);
    const QString base = qEnvironmentVariable("QB_BENCH_DIR");
    QTemporaryDir work(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench_timelapse-XXXXXX")
                                      : base + QStringLiteral("/bench_timelapse-XXXXXX"));
    const QString pool = work.filePath(QStringLiteral("pool"));
    const QString day = work.filePath(QStringLiteral("day"));
    const QString quarter = work.filePath(QStringLiteral("quarter"));
    if (!MakeStills(day, pool, stills, size) || !MakeStills(quarter, pool, stills / 4, size)) {
        std::printf("cannot write the stills in %s\n", qPrintable(work.path()));
        return 1;
    }

    const auto runOurs = [&](const QString& folder) {
        return Spawn(ours, {"--fps", "25", "-o", work.filePath("ours.mp4"), folder}, folder);
    };
    const auto runFfmpeg = [&](const QString& folder) {
        return Spawn(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-y", "-framerate", "25", "-pattern_type", "glob", "-i", "*.jpg",
                      "-c:v", "libx264", "-preset", "veryfast", work.filePath("ffmpeg.mp4")},
                     folder);
    };

    std::printf("%d stills of %dx%d at 25 fps, %d rounds, %ld cores\n", stills, size.width(),
                size.height(), rounds, sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%-22s %8s %10s %12s %8s %10s\n", "run", "stills", "CPU s", "CPU ms/still",
                "wall s", "peak MiB");
    std::vector<double> ratios;
    const auto print = [&](const char* name, int count, const Run& run) {
        std::printf("%-22s %8d %10.2f %12.2f %8.2f %10.1f\n", name, count, run.cpuSeconds,
                    run.cpuSeconds * 1000.0 / count, run.wallSeconds, run.peakKiB / 1024.0);
    };
    long oursPeak = 0;
    long ffmpegPeak = 0;
    for (int round = 0; round < rounds; ++round) {
        const Run ffmpeg = runFfmpeg(day);
        const Run film = runOurs(day);
        if (!ffmpeg.Ok() || !film.Ok()) {
            std::printf("a run failed (ffmpeg %s, quillbeam-timelapse %s)\n",
                        ffmpeg.Ok() ? "ok" : "failed", film.Ok() ? "ok" : "failed");
            return 1;
        }
        print("ffmpeg", stills, ffmpeg);
        print("quillbeam-timelapse", stills, film);
        ratios.push_back(film.cpuSeconds / ffmpeg.cpuSeconds);
        oursPeak = std::max(oursPeak, film.peakKiB);
        ffmpegPeak = std::max(ffmpegPeak, ffmpeg.peakKiB);
    }
    const Run quarterOurs = runOurs(quarter);
    const Run quarterFfmpeg = runFfmpeg(quarter);
    print("quillbeam-timelapse", stills / 4, quarterOurs);
    print("ffmpeg", stills / 4, quarterFfmpeg);
    std::sort(ratios.begin(), ratios.end());
    std::printf("CPU of quillbeam-timelapse / ffmpeg: %.2f (median of %zu rounds)\n",
                ratios[ratios.size() / 2], ratios.size());
    std::printf("peak memory, all stills / a quarter: quillbeam-timelapse %.1f / %.1f MiB, "
                "ffmpeg %.1f / %.1f MiB\n",
                oursPeak / 1024.0, quarterOurs.peakKiB / 1024.0, ffmpegPeak / 1024.0,
                quarterFfmpeg.peakKiB / 1024.0);
    return 0;
}
