// Ingest benchmark: what live camera streams cost the media control, against
// decoding the same frames at full size with TurboJPEG alone, in one run.
//
//   bench_ingest [--seconds 20] [--streams 1,4,8] [--modes smooth,fast,hidden]
//                [--size 1280x720] [--fps 25]
//
// The streams come from one simulated camera process (one connection per
// control); its CPU is not counted, nor that of copying the sampled frames. Controls are 906 x 536
// px windows (604 x 330 dialog units) on the offscreen platform, repainted at each new frame as a
// screen would; hidden controls are never shown.
#include <malloc.h>

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "bench/bare_decode.h"
#include "bench/paint_counter.h"
#include "bench/process_cpu.h"
#include "platform/media/frame_source.h"
#include "platform/mediaview/frame_view.h"
#include "tests/support/testcam_process.h"

using qb::bench::BareDecodeSeconds;
using qb::bench::CpuSeconds;
using qb::bench::ThreadCpuTimes;
using qb::media::FrameSource;
using qb::mediaview::FrameView;

namespace {

// One camera's source and the view that shows it, as in a live view.
struct Control {
    // The view keeps the address of this object's own source, so a Control must stay where it was
    // made; Measure holds each one through a unique_ptr for that reason.
    explicit Control(const QString& url) : source(url) { view.SetSource(&source); }
    std::uint64_t FramesReceived() const { return source.FramesReceived(); }
    std::uint64_t DisplayDecodes() const { return view.DisplayDecodes(); }
    // Copies the bytes, so a sample stays valid after the source has moved on to later frames.
    // Gives an empty array while no frame has arrived.
    QByteArray NewestJpeg() const {
        const auto frame = source.NewestFrame();
        return frame ? QByteArray(reinterpret_cast<const char*>(frame->jpeg.data()),
                                  qsizetype(frame->jpeg.size()))
                     : QByteArray();
    }
    // Declared before the view so that it is destroyed after it: the view points at this source
    // until its own end.
    FrameSource source;
    FrameView view;
};

} // namespace

namespace {

constexpr int kWidgetWidth = 906;
constexpr int kWidgetHeight = 536;
// Time for the streams to connect and the first pictures to show before anything is counted.
constexpr int kWarmupMs = 2000;
// Also sets the sampling interval: a run of 20 s takes one frame every 20000 / 40 = 500 ms.
constexpr std::size_t kSampleFrames = 40;

// Resident memory after handing freed heap memory back, so that what earlier
// runs freed does not hide what this one holds.
double ResidentMiB() {
    // Objects waiting in deleteLater still hold their memory, so they are deleted first and
    // malloc_trim can then give it back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The kernel reports the figure in kB: "VmRSS:  204800 kB" becomes "204800" and then 200 MiB.
    // Without such a line the result is 0.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Waits without blocking the thread: queued frame signals, repaints and timers, the sampler's
// included, go on being handled until the time is up.
void RunEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

enum class Mode { Smooth, Fast, Hidden };

// One row of both tables. Values per stream-second are divided by elapsed time times streams, so
// that runs with different numbers of controls can be compared.
struct Result {
    int streams = 0;
    double seconds = 0;
    double framesPerStreamSecond = 0;
    double cpuPerStreamSecond = 0;
    double bareDecodePerStreamSecond = 0;
    std::uint64_t displayDecodes = 0;
    double residentPerStreamMiB = 0;
    double residentGrowthMiB = 0;
    double jpegKiB = 0;
    std::uint64_t paints = 0;
    // CPU per frame received, by thread: the user-interface thread, the stream
    // threads, Qt's pooled threads and any others.
    double uiMsPerFrame = 0;
    double streamMsPerFrame = 0;
    double poolMsPerFrame = 0;
    double otherMsPerFrame = 0;
};

// Makes the controls, lets them warm up, then takes the difference of counters read before and
// after one run of the event loop. The samples gathered meanwhile are decoded afterwards for the
// reference figure. Must be called on the main thread, which handles the widgets and whose CPU
// time is corrected for the sampling.
Result Measure(const QString& url, int streams, Mode mode, int seconds) {
    const bool visible = mode != Mode::Hidden;
    Result r;
    r.streams = streams;
    const double residentBefore = ResidentMiB();
    std::vector<std::unique_ptr<Control>> controls;
    qb::bench::PaintCounter painted;
    for (int i = 0; i < streams; ++i) {
        auto control = std::make_unique<Control>(url);
        FrameView& view = control->view;
        view.resize(kWidgetWidth, kWidgetHeight);
        view.SetSmoothScaling(mode == Mode::Smooth);
        view.installEventFilter(&painted);
        if (visible) {
            // repaint() draws at once, where update() could merge several frames into one paint.
            // The view is the connection's context object, so the lambda runs in the view's thread
            // and is dropped with the view.
            view.show();
            QObject::connect(&control->source, &FrameSource::frameArrived, &view,
                             [v = &view] { v->repaint(); });
        }
        control->source.Start();
        controls.push_back(std::move(control));
    }
    RunEventLoop(kWarmupMs);

    // Sums over all controls; called before and after the run, so frames from the warm-up cancel
    // out.
    auto totals = [&controls](std::uint64_t& frames, std::uint64_t& decodes) {
        frames = decodes = 0;
        for (const auto& c : controls) {
            frames += c->FramesReceived();
            decodes += c->DisplayDecodes();
        }
    };
    std::vector<QByteArray> samples;
    QTimer sampler;
    // Copying the samples is the benchmark's work, not the controls': its CPU
    // (about 0.4 ms per 108 KiB copy into fresh memory here) is left out.
    double samplerCpu = 0;
    // Runs on this thread from within RunEventLoop, so the thread's CPU clock covers exactly the
    // copying. Only the first control is sampled, since all of them play the same camera.
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        // The timer may fire more often than planned for, as the interval is rounded down: 1 s
        // gives 25 ms, but the run can last slightly longer than 40 ticks.
        if (samples.size() < kSampleFrames)
            samples.push_back(controls.front()->NewestJpeg());
        samplerCpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
    });
    sampler.start(seconds * 1000 / static_cast<int>(kSampleFrames));

    std::uint64_t frames0 = 0, decodes0 = 0, frames1 = 0, decodes1 = 0;
    totals(frames0, decodes0);
    const std::uint64_t paints0 = painted.paints;
    // Read before the clocks start, because trimming the heap and reading /proc cost CPU time that
    // is not the controls'.
    const double resident0 = ResidentMiB();
    QElapsedTimer wall;
    wall.start();
    // The thread times are read outside the pair of process readings, before cpu0 and after cpu1,
    // so that collecting them does not count as the controls' CPU.
    const auto threads0 = ThreadCpuTimes();
    const double cpu0 = CpuSeconds();
    RunEventLoop(seconds * 1000);
    const double cpu1 = CpuSeconds();
    const auto threads1 = ThreadCpuTimes();
    const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
    totals(frames1, decodes1);
    r.paints = painted.paints - paints0;
    // Must be read while the controls and samples still exist; both are part of what this figure
    // is expected to hold.
    const double resident1 = ResidentMiB();
    sampler.stop();
    // The controls go before BareDecodeSeconds runs, so the reference decode does not compete with
    // them. It also removes the views before the PaintCounter they report to.
    controls.clear();

    const double streamSeconds = elapsed * streams;
    r.seconds = elapsed;
    // For example, 2000 frames from 4 streams in 20 s are 2000 / 80 = 25 per stream-second.
    r.framesPerStreamSecond = static_cast<double>(frames1 - frames0) / streamSeconds;
    r.cpuPerStreamSecond = (cpu1 - cpu0 - samplerCpu) / streamSeconds;
    // Decode time per frame times the rate actually received, not the rate asked for: 0.004 s at
    // 25 frames is 0.1 s per stream-second. Dropped frames thus lower both sides of the ratio.
    r.bareDecodePerStreamSecond = BareDecodeSeconds(samples) * r.framesPerStreamSecond;
    r.displayDecodes = decodes1 - decodes0;
    // At least 1, so a run without frames does not divide by zero.
    const double frames = static_cast<double>(std::max<std::uint64_t>(frames1 - frames0, 1));
    // A thread started during the run has no earlier entry and counts from zero. One that ended
    // before the second reading is missing here, though the process total still includes it.
    for (const auto& [tid, after] : threads1) {
        const auto before = threads0.find(tid);
        double ms = (after.seconds - (before == threads0.end() ? 0 : before->second.seconds)) *
                    1000.0 / frames;
        // On Linux the main thread's id equals the process id. The sampler ran on this thread, so
        // its share comes off here and nowhere else.
        if (tid == getpid()) {
            ms -= samplerCpu * 1000.0 / frames;
            r.uiMsPerFrame += ms;
        } else if (after.name == QLatin1String("qb-stream")) {
            r.streamMsPerFrame += ms;
        } else if (after.name.startsWith(QLatin1String("Thread (pooled)"))) {
            // Linux keeps 15 characters of a thread's name, which is just the length of this
            // prefix.
            r.poolMsPerFrame += ms;
        } else {
            r.otherMsPerFrame += ms;
        }
    }
    // The sampled frames are the benchmark's, not the controls'.
    double sampleMiB = 0;
    for (const QByteArray& jpeg : samples)
        sampleMiB += static_cast<double>(jpeg.size()) / (1024.0 * 1024.0);
    // The samples were all gathered after resident0 and are still held at resident1, so their size
    // is taken off the difference.
    r.residentGrowthMiB = resident1 - resident0 - sampleMiB;
    // Counts from before the controls were made, so unlike the growth above it includes what they
    // set up during the warm-up.
    r.residentPerStreamMiB = (resident1 - residentBefore - sampleMiB) / streams;
    r.jpegKiB = samples.empty() ? 0 : sampleMiB * 1024.0 / static_cast<double>(samples.size());
    return r;
}

} // namespace

int main(int argc, char** argv) {
    // Has to happen before the QApplication is made, as that is when Qt chooses its platform. A
    // value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int seconds = 20;
    QList<int> counts = {1, 4, 8};
    QString size = QStringLiteral("1280x720");
    QString fps = QStringLiteral("25");
    QList<Mode> modes = {Mode::Smooth, Mode::Fast, Mode::Hidden};
    const QStringList args = QCoreApplication::arguments();
    // Options come in pairs after the program's name, so a complete command line has an odd count.
    // "bench_ingest --fps" has 2 and gets the usage text with exit code 2; asking for help exits
    // with 0.
    if (args.contains(QLatin1String("--help")) || args.size() % 2 == 0) {
        std::printf("Usage: bench_ingest [--seconds 20] [--streams 1,4,8] "
                    "[--modes smooth,fast,hidden] [--size 1280x720] [--fps 25]\n"
                    "Each run: the given number of controls on one simulated camera, shown with\n"
                    "smooth or nearest-pixel (fast) drawing, or hidden; CPU per stream-second\n"
                    "against TurboJPEG's full-size decode of the same frames.\n");
        return args.contains(QLatin1String("--help")) ? 0 : 2;
    }
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--seconds")) {
            // Text that is not a number converts to 0 and so becomes 1, which keeps the divisions
            // by time in Measure valid.
            seconds = std::max(1, args[i + 1].toInt());
        } else if (args[i] == QLatin1String("--streams")) {
            counts.clear();
            for (const QString& n : args[i + 1].split(u','))
                counts << std::max(1, n.toInt());
        } else if (args[i] == QLatin1String("--size")) {
            size = args[i + 1];
        } else if (args[i] == QLatin1String("--modes")) {
            modes.clear();
            // Anything other than "smooth" or "fast" selects the hidden mode.
            for (const QString& m : args[i + 1].split(u','))
                modes << (m == QLatin1String("smooth") ? Mode::Smooth
                          : m == QLatin1String("fast") ? Mode::Fast
                                                       : Mode::Hidden);
        } else if (args[i] == QLatin1String("--fps")) {
            fps = args[i + 1];
        } else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(args[i]));
            return 2;
        }
    }

    // One process serves every run and lives until main returns; each Control opens its own
    // connection to it.
    qb::test::TestcamProcess camera;
    if (!camera.Start({QStringLiteral("--size"), size, QStringLiteral("--fps"), fps})) {
        std::fprintf(stderr, "%s\n", qPrintable(camera.ErrorText()));
        return 1;
    }
    // Qt sets up its platform, fonts and caches with the first window; that is
    // the program's, not a stream's.
    Measure(camera.StreamUrl(), 1, Mode::Smooth, 1);

    std::printf("Ingest: %s at %s fps, %d s per run, controls %d x %d px\n\n", qPrintable(size),
                qPrintable(fps), seconds, kWidgetWidth, kWidgetHeight);
    std::printf("| streams | control | frames/stream-s | JPEG KiB | CPU s/stream-s "
                "| bare decode CPU s/stream-s | ratio | target | paints | display decodes "
                "| RSS MiB/stream | RSS change in run MiB |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    bool ok = true;
    std::vector<std::pair<QString, Result>> results;
    for (int n : counts) {
        for (Mode mode : modes) {
            const Result r = Measure(camera.StreamUrl(), n, mode, seconds);
            const double ratio = r.bareDecodePerStreamSecond > 0
                                     ? r.cpuPerStreamSecond / r.bareDecodePerStreamSecond
                                     : 0;
            // A shown control may cost up to 1.2 times the bare decode: 0.11 s against 0.10 s is a
            // ratio of 1.1 and passes. A hidden one must stay within a tenth and must not have
            // decoded for display even once.
            const bool met =
                mode == Mode::Hidden ? ratio <= 0.1 && r.displayDecodes == 0 : ratio <= 1.2;
            // One missed target is enough to make the final line say "no" and the exit code 1, but
            // the remaining runs still take place.
            ok = ok && met;
            const char* name = mode == Mode::Smooth ? "shown, smooth"
                               : mode == Mode::Fast ? "shown, fast scaling"
                                                    : "hidden";
            std::printf("| %d | %s | %.1f | %.0f | %.4f | %.4f | %.2f | %s | %llu | %llu | %.1f | "
                        "%+.1f |\n",
                        n, name, r.framesPerStreamSecond, r.jpegKiB, r.cpuPerStreamSecond,
                        r.bareDecodePerStreamSecond, ratio,
                        mode == Mode::Hidden ? "<= 0.1" : "<= 1.2",
                        static_cast<unsigned long long>(r.paints),
                        static_cast<unsigned long long>(r.displayDecodes), r.residentPerStreamMiB,
                        r.residentGrowthMiB);
            // Shows each row as soon as its run ends, even when the output goes to a file or pipe.
            // The results are kept for the second table, printed after all runs.
            std::fflush(stdout);
            results.emplace_back(QString::fromLatin1(name), r);
        }
    }
    std::printf("\nCPU per frame received, by thread (ms):\n\n");
    std::printf("| streams | control | user interface | stream threads | Qt pool | other |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const auto& [name, r] : results)
        std::printf("| %d | %s | %.3f | %.3f | %.3f | %.3f |\n", r.streams, qPrintable(name),
                    r.uiMsPerFrame, r.streamMsPerFrame, r.poolMsPerFrame, r.otherMsPerFrame);
    std::printf("\nAll targets met: %s\n", ok ? "yes" : "no");
    return ok ? 0 : 1;
}
