// The save job (decode the camera's JPEG, caption, keyed watermark, quality-100
// 4:2:0 encode, atomic write) against ffmpeg doing the same job, in alternated
// rounds of one run; CPU per saved frame, and page faults per save. Then the
// save's own part of frame to file at 1920 x 1080: wall time from the camera's
// JPEG in hand to the file renamed into place, saves paced as a 10 fps
// camera's frames, beside the bare library path (TurboJPEG's decode, its
// quality-100 encode, the same atomic write).
//
//   bench_save [--rounds 3] [--sizes 640x480,1280x720,1920x1080,3840x2160]
//              [--latency-saves 60] [--latency-dir DIR]
//
// "save": a camera's save, straight from the JPEG it sent (FrameComposer,
// kept from save to save as a camera keeps it). "pixels": the save through a
// full-size frame of pixels, as a camera saved before it saved from its JPEG,
// made here from the product's pieces (bench/pixel_save.h: TurboJPEG's decode
// into a fresh frame, DrawOverlay, a fresh quality-100 4:2:0 encoder, the
// atomic write). "ffmpeg": one ffmpeg process decoding the same
// JPEG, drawing the same caption (drawtext, DejaVu Sans Bold at the caption's
// pixel size) and the same watermark (colorkey, overlay), encoding at its
// finest quantiser (-q:v 1) in 4:2:0 and writing each frame over the same file;
// its start-up is measured with one frame and taken off. The files go where
// QB_BENCH_DIR says, else the system's temporary folder; those of frame to
// file go to --latency-dir, else the system's temporary folder (a disk, as a
// camera's folder is).
#include <linux/magic.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "bench/bare_path.h"
#include "bench/bench_overlay.h"
#include "bench/bench_support.h"
#include "bench/pixel_save.h"
#include "bench/process_cpu.h"
#include "capture/compose.h"
#include "tests/support/camera_scene.h"

extern char** environ;

namespace {

using qb::bench::CpuSeconds;

constexpr char kCaptionFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

struct Sample {
    double cpuMs = 0; // per saved frame
    double faults = 0;
};

// About a second and a half of saves at this size on this machine.
int SavesFor(int width, int height) {
    return std::clamp(static_cast<int>(120.0 * 640 * 480 / (double(width) * height)), 8, 120);
}

Sample SaveAsACamera(qb::capture::FrameComposer& composer, const QByteArray& jpeg,
                     const qb::settings::OverlaySettings& params, const QString& path, int saves) {
    const std::span frame(reinterpret_cast<const std::uint8_t*>(jpeg.constData()),
                          static_cast<std::size_t>(jpeg.size()));
    composer.ComposeAndSaveJpeg(frame, params, path); // buffers sized for this frame
    const long faults0 = PageFaults();
    const double cpu0 = CpuSeconds();
    for (int i = 0; i < saves; ++i)
        composer.ComposeAndSaveJpeg(frame, params, path);
    return {(CpuSeconds() - cpu0) * 1000.0 / saves,
            static_cast<double>(PageFaults() - faults0) / saves};
}

// The whole-picture save: a fresh frame decoded, drawn on, encoded and written.
Sample SaveThroughPixels(const QByteArray& jpeg, const qb::settings::OverlaySettings& params,
                         const QString& path, int saves) {
    qb::bench::PixelSave pixels;
    pixels.Run(jpeg, params, path);
    const long faults0 = PageFaults();
    const double cpu0 = CpuSeconds();
    for (int i = 0; i < saves; ++i)
        pixels.Run(jpeg, params, path);
    return {(CpuSeconds() - cpu0) * 1000.0 / saves,
            static_cast<double>(PageFaults() - faults0) / saves};
}

// CPU seconds of one ffmpeg run, from its resource usage; negative on failure.
double RunFfmpeg(const QStringList& arguments) {
    std::vector<QByteArray> storage{QByteArrayLiteral("ffmpeg")};
    for (const QString& a : arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Sample SaveWithFfmpeg(const QString& folder, const QString& jpegPath, const QString& markPath,
                      const qb::settings::OverlaySettings& params, int saves) {
    const QString captionFile = QDir(folder).filePath("caption.txt");
    QFile caption(captionFile);
    if (caption.open(QIODevice::WriteOnly))
        caption.write(QString(params.captionText).replace("\r\n", "\n").toUtf8());
    caption.close();
    // The caption's points at 96 dpi, in pixels.
    const int fontPixels = qRound(-params.captionFont.lfHeight * 96.0 / 72.0);
    const QString filter =
        QStringLiteral("[1:v]colorkey=color=0xFFFFFF:similarity=0.03[mark];"
                       "[0:v]drawtext=fontfile=%1:textfile=%2:fontsize=%3:fontcolor=yellow:"
                       "x=%4:y=%5[text];[text][mark]overlay=x=%6:y=%7,format=yuvj420p")
            .arg(kCaptionFont, captionFile)
            .arg(fontPixels)
            .arg(params.textX)
            .arg(params.textY)
            .arg(params.watermarkX)
            .arg(params.watermarkY);
    auto run = [&](int frames) {
        return RunFfmpeg({"-nostdin",
                          "-hide_banner",
                          "-loglevel",
                          "error",
                          "-y",
                          "-loop",
                          "1",
                          "-i",
                          jpegPath,
                          "-loop",
                          "1",
                          "-i",
                          markPath,
                          "-filter_complex",
                          filter,
                          "-frames:v",
                          QString::number(frames),
                          "-c:v",
                          "mjpeg",
                          "-q:v",
                          "1",
                          "-update",
                          "1",
                          QDir(folder).filePath("ffmpeg.jpg")});
    };
    const double one = run(1);
    const double many = run(saves + 1);
    if (one < 0 || many < 0)
        return {-1, 0};
    return {std::max(0.0, many - one) * 1000.0 / saves, 0};
}

// "min / median" of the rounds' figures.
QString MinMedian(const std::vector<double>& v, int decimals) {
    if (v.empty())
        return QStringLiteral("-");
    return QStringLiteral("%1 / %2")
        .arg(*std::min_element(v.begin(), v.end()), 0, 'f', decimals)
        .arg(qb::bench::Percentile(v, 0.5), 0, 'f', decimals);
}

// The kind of file system a folder is on, as the kernel names it.
QString FileSystemOf(const QString& folder) {
    struct statfs info {};
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return QStringLiteral("?");
    switch (info.f_type) {
    case TMPFS_MAGIC:
        return QStringLiteral("tmpfs");
    case EXT4_SUPER_MAGIC: // ext2 and ext3 share it
        return QStringLiteral("ext4");
    default:
        return QStringLiteral("file system 0x%1").arg(info.f_type, 0, 16);
    }
}

struct Latency {
    double p50 = 0, p90 = 0, max = 0, bareP50 = 0;
};

// Wall time of saves of one 1080p camera frame through a camera's composer,
// one every 100 ms, each followed by the bare path for the same frame.
Latency FrameToFile(const QString& folder, int saves) {
    using Clock = std::chrono::steady_clock;
    constexpr int kWidth = 1920, kHeight = 1080;
    const QByteArray jpeg = qb::test::CameraJpeg(qb::test::CameraScene(kWidth, kHeight));
    const std::span frame(reinterpret_cast<const std::uint8_t*>(jpeg.constData()),
                          static_cast<std::size_t>(jpeg.size()));
    const auto params = qb::bench::BenchOverlay(qb::bench::WriteWatermark(folder), kWidth, kHeight);
    const QString path = QDir(folder).filePath("frame.jpg");
    qb::capture::FrameComposer composer;
    qb::bench::BarePath bare(jpeg, kWidth, kHeight, QDir(folder).filePath("bare.jpg"));
    composer.ComposeAndSaveJpeg(frame, params, path); // as a camera's first save
    bare.Run();
    std::vector<double> latencies, bareTimes;
    auto next = Clock::now();
    for (int i = 0; i < saves; ++i) {
        next += std::chrono::milliseconds(100);
        std::this_thread::sleep_until(next);
        const auto start = Clock::now();
        composer.ComposeAndSaveJpeg(frame, params, path);
        const auto saved = Clock::now();
        bare.Run();
        latencies.push_back(std::chrono::duration<double, std::milli>(saved - start).count());
        bareTimes.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - saved).count());
    }
    return {qb::bench::Percentile(latencies, 0.5), qb::bench::Percentile(latencies, 0.9),
            qb::bench::Percentile(latencies, 1.0), qb::bench::Percentile(bareTimes, 0.5)};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int rounds = 3;
    int latencySaves = 60;
    QString latencyDir = QDir::tempPath();
    QStringList sizes = {"640x480", "1280x720", "1920x1080", "3840x2160"};
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--sizes"))
            sizes = args[i + 1].split(u',');
        else if (args[i] == QLatin1String("--latency-saves"))
            latencySaves = std::max(0, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--latency-dir"))
            latencyDir = args[i + 1];
    }
    if (args.contains(QLatin1String("--help")) || args.size() % 2 == 0) {
        std::printf("Usage: bench_save [--rounds 3] "
                    "[--sizes 640x480,1280x720,1920x1080,3840x2160]\n"
                    "                  [--latency-saves 60] [--latency-dir DIR]\n");
        return args.contains(QLatin1String("--help")) ? 0 : 2;
    }
    const bool haveFfmpeg = !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
    const QString base = qEnvironmentVariable("QB_BENCH_DIR");
    QTemporaryDir dir(base.isEmpty() ? QDir::tempPath() + "/qb-bench-XXXXXX"
                                     : base + "/qb-bench-XXXXXX");
    if (!dir.isValid())
        return 1;
    const QString markPath = qb::bench::WriteWatermark(dir.path());
    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("Save job, %d alternated rounds, load average %.2f at the start, files on %s; "
                "min / median\n\n",
                rounds, load[0], qPrintable(FileSystemOf(dir.path())));
    std::printf("| frame | save ms | pixels ms | ffmpeg ms | save / ffmpeg | pixels / ffmpeg "
                "| save / pixels | page faults per save: save | pixels |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const QString& size : sizes) {
        const int width = size.section(u'x', 0, 0).toInt();
        const int height = size.section(u'x', 1, 1).toInt();
        const QByteArray jpeg = qb::test::CameraJpeg(qb::test::CameraScene(width, height));
        const QString jpegPath = dir.filePath("camera.jpg");
        QFile file(jpegPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
            return 1;
        file.close();
        const auto params = qb::bench::BenchOverlay(markPath, width, height);
        const int saves = SavesFor(width, height);
        const QString path = dir.filePath("frame.jpg");
        qb::capture::FrameComposer composer;
        std::vector<double> saveMs, pixelMs, ffmpegMs, saveVsFfmpeg, pixelsVsFfmpeg, saveVsPixels,
            saveFaults, pixelFaults;
        for (int r = 0; r < rounds; ++r) {
            const Sample a = SaveAsACamera(composer, jpeg, params, path, saves);
            const Sample b = SaveThroughPixels(jpeg, params, path, saves);
            const Sample f = haveFfmpeg
                                 ? SaveWithFfmpeg(dir.path(), jpegPath, markPath, params, saves)
                                 : Sample{-1, 0};
            saveMs.push_back(a.cpuMs);
            pixelMs.push_back(b.cpuMs);
            saveFaults.push_back(a.faults);
            pixelFaults.push_back(b.faults);
            saveVsPixels.push_back(a.cpuMs / b.cpuMs);
            if (f.cpuMs > 0) {
                ffmpegMs.push_back(f.cpuMs);
                saveVsFfmpeg.push_back(a.cpuMs / f.cpuMs);
                pixelsVsFfmpeg.push_back(b.cpuMs / f.cpuMs);
            }
        }
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", qPrintable(size),
                    qPrintable(MinMedian(saveMs, 2)), qPrintable(MinMedian(pixelMs, 2)),
                    qPrintable(MinMedian(ffmpegMs, 2)), qPrintable(MinMedian(saveVsFfmpeg, 2)),
                    qPrintable(MinMedian(pixelsVsFfmpeg, 2)),
                    qPrintable(MinMedian(saveVsPixels, 2)), qPrintable(MinMedian(saveFaults, 0)),
                    qPrintable(MinMedian(pixelFaults, 0)));
        std::fflush(stdout);
    }
    if (latencySaves == 0)
        return 0;

    QTemporaryDir latencyFolder(latencyDir + "/qb-bench-XXXXXX");
    if (!latencyFolder.isValid())
        return 1;
    const Latency l = FrameToFile(latencyFolder.path(), latencySaves);
    std::printf("\nThe save's part of frame to file at 1920 x 1080, %d saves at 10 a second, files "
                "on %s: p50 %.1f ms, p90 %.1f ms, max %.1f ms; the bare path p50 %.1f ms "
                "(ratio at p50 %.2f)\n",
                latencySaves, qPrintable(FileSystemOf(latencyFolder.path())), l.p50, l.p90, l.max,
                l.bareP50, l.p50 / l.bareP50);
    return 0;
}
