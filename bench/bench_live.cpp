// Live views as a user runs them: N cameras opened in the program's own
// windows (live view and action panel) on a real X server, against ffmpeg
// decoding the same streams (`ffmpeg -f null`, no display) and against
// TurboJPEG alone decoding the same frames, in alternated rounds of one run.
//
//   bench_live [--streams 1,4,8] [--rounds 3] [--seconds 8]
//              [--modes shown,hidden,minimised,covered] [--size 1280x720] [--fps 25]
//              [--xserver-pid PID]
//
// Run by scripts/bench-live, which starts Xvfb (no window manager) and passes
// its process id so that the X server's CPU is reported beside the program's.
// Modes: "shown" lays the live views out side by side, none covering another;
// "hidden" hides them as Enter does; "minimised" unmaps them as a window
// manager does when it iconifies a window; "covered" puts a window over the
// whole screen. One simulated camera process serves every stream; its CPU is
// not counted.
#include <sys/types.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include "bench/bare_decode.h"
#include "bench/bench_support.h"
#include "bench/process_cpu.h"
#include "platform/media/frame_source.h"
#include "platform/mediaview/frame_view.h"
#include "tests/support/camera_pair_fixture.h"
#include "tests/support/testcam_process.h"

namespace {

using qb::bench::CpuSeconds;
using qb::media::FrameSource;

// Run before any timing starts, in both the program's rounds and the ffmpeg ones, so that
// connecting and starting up are kept out of the figures.
constexpr int kWarmupMs = 2000;
// Waited after each Apply and again after each Restore, so that the one-off work of a window
// change does not fall into a measured stretch.
constexpr int kSettleMs = 1000;
// Caps the frames kept for the bare decoders and also sets the sampler's interval in Measure: 8 s
// over 40 frames is one every 200 ms.
constexpr std::size_t kSampleFrames = 40;

// Lets time pass in a nested event loop instead of a sleep: queued frame calls, painting, the
// sampler's timer and ffmpeg's progress output are handled on this thread and would stand still
// otherwise.
void RunEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Defaults for a run without arguments. Each entry in streams gets its own set of rounds and its
// own table; xserver at 0 means that the X server's CPU is not read and is reported as 0.
struct Options {
    QList<int> streams = {1, 4, 8};
    QStringList modes = {"shown", "hidden", "minimised", "covered"};
    int rounds = 3;
    int seconds = 8;
    QString size = QStringLiteral("1280x720");
    QString fps = QStringLiteral("25");
    pid_t xserver = 0;
};

// One measured stretch of the program in one mode.
struct ProgramSample {
    // CPU figures here are seconds of CPU per second of one stream, so runs with different numbers
    // of streams compare directly. The frame copying done by the sampler is already taken out.
    double cpuPerStreamSecond = 0;
    // Milliseconds of CPU on the main thread, divided by the frames received over all streams, not
    // per stream.
    double uiMsPerFrame = 0;
    // As uiMsPerFrame, but summed over the threads named qb-stream.
    double streamMsPerFrame = 0;
    double xserverPerStreamSecond = 0;
    double framesPerStreamSecond = 0;
    // A raw count for the whole stretch; main adds it up over the rounds, where the other columns
    // show a minimum and a median.
    std::uint64_t displayDecodes = 0;
    std::uint64_t ticks = 0;
};

// Unmaps and maps windows on the X server, as a window manager does when it
// iconifies and restores them.
class WindowMapper {
public:
    // A connection separate from Qt's own. xcb_connect returns a connection object even when it
    // fails, so Ok() has to be asked before use, and the destructor can disconnect in either case.
    WindowMapper() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~WindowMapper() { xcb_disconnect(connection_); }
    WindowMapper(const WindowMapper&) = delete;
    WindowMapper& operator=(const WindowMapper&) = delete;
    bool Ok() const { return xcb_connection_has_error(connection_) == 0; }
    // Window ids are valid across the whole X server, so this connection can act on a window that
    // Qt created. The request bypasses QWidget::hide(), and Qt learns of it only from the server's
    // events. Without the flush it could stay in xcb's buffer through the measurement.
    void Unmap(QWidget* window) {
        xcb_unmap_window(connection_, static_cast<xcb_window_t>(window->winId()));
        xcb_flush(connection_);
    }
    void Map(QWidget* window) {
        xcb_map_window(connection_, static_cast<xcb_window_t>(window->winId()));
        xcb_flush(connection_);
    }

private:
    xcb_connection_t* connection_;
};

// One round of the program: the constructor opens and places the windows, WaitForFrames must
// succeed next, and then each mode goes through Apply, Measure and Restore. Destroying the object
// closes the views, which main relies on before it times ffmpeg. The mapper is held by reference
// and must outlive the round.
class ProgramRound {
public:
    ProgramRound(const QString& address, int streams, WindowMapper& mapper)
        : mapper_(mapper), cover_(nullptr, Qt::Window) {
        cover_.setAttribute(Qt::WA_OpaquePaintEvent);
        cover_.setStyleSheet(QStringLiteral("background: #202020"));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        cover_.setGeometry(screen);
        for (int i = 0; i < streams; ++i) {
            auto pair = std::make_unique<qb::test::CameraPairFixture>();
            pair->Open(address);
            pairs_.push_back(std::move(pair));
        }
        // Live views side by side, none covering another, and the panels
        // below them, as a user with a large screen would place them.
        const int columns = 4;
        // A second loop, once all pairs are open, places them in a grid of four columns. Stream 5
        // (i = 5) goes to column 1 of row 1, counting from 0.
        for (int i = 0; i < streams; ++i) {
            auto& pair = *pairs_[i];
            const QSize view = pair.view->frameGeometry().size();
            pair.view->move((i % columns) * view.width(), (i / columns) * view.height());
            // Rounds the number of rows up: 4 streams give (4 + 3) / 4 = 1 row and 5 give 2, so
            // the panels start below the last row of views. Each further panel is shifted 8 pixels
            // left and down.
            const int panelTop = ((streams + columns - 1) / columns) * view.height();
            pair.panel->move(screen.width() - pair.panel->width() - 8 * i, panelTop + 8 * i);
            // The slot writes to ticks_ through this, with no context object to end the
            // connection. The pairs must therefore be destroyed before ticks_, which their place
            // as the last member ensures.
            QObject::connect(pair.camera->Source(), &FrameSource::frameArrived,
                             [this] { ++ticks_; });
        }
    }

    // The live view's picture, in device pixels.
    qb::media::PixelSize ViewArea() const {
        // Reads the first view only, as the measure for all of them, so at least one stream is
        // needed; ParseOptions raises smaller counts to 1. Widget sizes are in logical pixels: 640
        // wide at a ratio of 1.5 is 960 device pixels.
        const auto* view = pairs_.front()->view->MediaControl();
        const qreal ratio = view->devicePixelRatioF();
        return {static_cast<int>(view->width() * ratio), static_cast<int>(view->height() * ratio)};
    }

    // Checks the pairs one after another and gives up at the first that gets no frames. The
    // warm-up starts only when all of them are streaming.
    bool WaitForFrames() {
        for (auto& pair : pairs_)
            if (!pair->WaitForFrames(3))
                return false;
        RunEventLoop(kWarmupMs);
        return true;
    }

    // Expects the windows in their shown state. "shown" matches no branch and leaves them as they
    // are, which makes it the reference for the other modes.
    void Apply(const QString& mode) {
        for (auto& pair : pairs_) {
            if (mode == QLatin1String("hidden"))
                pair->view->hide(); // what Enter does
            else if (mode == QLatin1String("minimised"))
                mapper_.Unmap(pair->view);
        }
        // A single window over the screen serves all the streams, so it is handled outside the
        // loop; it is raised because the live views are already up and could lie above it.
        if (mode == QLatin1String("covered")) {
            cover_.show();
            cover_.raise();
        }
    }

    // Must get the same mode as the Apply before it: each branch undoes just its own change, and
    // the next mode starts from what is left here.
    void Restore(const QString& mode) {
        for (auto& pair : pairs_) {
            if (mode == QLatin1String("hidden"))
                pair->view->show();
            else if (mode == QLatin1String("minimised"))
                mapper_.Map(pair->view);
        }
        if (mode == QLatin1String("covered"))
            cover_.hide();
    }

    // Takes counters before and after a stretch of the event loop and returns the differences as
    // rates. The caller's samples are added to, not replaced, so they build up over modes and
    // rounds until kSampleFrames is reached.
    ProgramSample Measure(int seconds, pid_t xserver, std::vector<QByteArray>& samples) {
        auto totals = [this](std::uint64_t& frames, std::uint64_t& decodes) {
            // Totals since the streams were opened, summed over all pairs; only the difference
            // between two calls means anything for a stretch.
            frames = decodes = 0;
            for (auto& pair : pairs_) {
                frames += pair->camera->Source()->FramesReceived();
                decodes += pair->view->MediaControl()->DisplayDecodes();
            }
        };
        // Copying sample frames is the benchmark's work: its CPU is left out.
        double samplerCpu = 0;
        // Its slot captures samplerCpu and samples by reference. It fires on this thread during
        // RunEventLoop, so its work would otherwise be counted as the user interface's.
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            // The clock of this thread alone, so that stream threads working at the same moment
            // are not charged to the sampler.
            const double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            // Once the set is full the timer still fires but copies nothing. With the default 8 s
            // the first mode measured supplies nearly all 40 frames.
            if (samples.size() < kSampleFrames)
                if (const auto frame = pairs_.front()->camera->Source()->NewestFrame())
                    samples.push_back(QByteArray(reinterpret_cast<const char*>(frame->jpeg.data()),
                                                 qsizetype(frame->jpeg.size())));
            samplerCpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
        });
        sampler.start(seconds * 1000 / static_cast<int>(kSampleFrames));

        // The readings before and after are mirrored: what is read first here is read last below.
        // The process's CPU clock is thus the innermost pair, and the cost of collecting the other
        // counters stays out of it.
        std::uint64_t frames0 = 0, decodes0 = 0, frames1 = 0, decodes1 = 0;
        totals(frames0, decodes0);
        const std::uint64_t ticks0 = ticks_;
        const auto threads0 = qb::bench::ThreadCpuTimes();
        const double x0 = xserver > 0 ? qb::bench::ProcessCpuSeconds(xserver) : 0;
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = CpuSeconds();
        RunEventLoop(seconds * 1000);
        const double cpu1 = CpuSeconds();
        const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
        const double x1 = xserver > 0 ? qb::bench::ProcessCpuSeconds(xserver) : 0;
        const auto threads1 = qb::bench::ThreadCpuTimes();
        totals(frames1, decodes1);
        sampler.stop();

        ProgramSample s;
        // The common divisor: 8 streams over 8 s are 64 stream-seconds, so 3.2 s of CPU would be
        // reported as 0.05.
        const double streamSeconds = elapsed * static_cast<double>(pairs_.size());
        // At least 1, so that a stretch without frames does not divide by zero. The frame rate
        // below uses the plain difference and shows 0 in that case.
        const double frames = static_cast<double>(std::max<std::uint64_t>(frames1 - frames0, 1));
        s.cpuPerStreamSecond = (cpu1 - cpu0 - samplerCpu) / streamSeconds;
        s.xserverPerStreamSecond = (x1 - x0) / streamSeconds;
        s.framesPerStreamSecond = static_cast<double>(frames1 - frames0) / streamSeconds;
        s.displayDecodes = decodes1 - decodes0;
        s.ticks = ticks_ - ticks0;
        // Goes by the threads alive at the end. One that started during the stretch has no earlier
        // entry and counts from zero; one that ended before the second reading is missing from
        // this breakdown.
        for (const auto& [tid, after] : threads1) {
            const auto before = threads0.find(tid);
            const double ms =
                (after.seconds - (before == threads0.end() ? 0 : before->second.seconds)) * 1000.0 /
                frames;
            // On Linux the main thread's id equals the process id. The sampler ran on that thread,
            // so its CPU is deducted here and not from the stream threads.
            if (tid == ::getpid())
                s.uiMsPerFrame += ms - samplerCpu * 1000.0 / frames;
            else if (after.name == QLatin1String("qb-stream"))
                s.streamMsPerFrame += ms;
        }
        return s;
    }

private:
    WindowMapper& mapper_;
    QWidget cover_;
    std::uint64_t ticks_ = 0; // StreamTick of every live view: the wake-ups for frames
    std::vector<std::unique_ptr<qb::test::CameraPairFixture>> pairs_; // closed first
};

// N ffmpeg processes decoding the same streams to nothing.
struct FfmpegSample {
    double cpuPerStreamSecond = 0;
    double framesPerStreamSecond = 0;
    // Stays false unless all processes were running after the warm-up and frames arrived during
    // the stretch; main leaves such a sample out of its ratios and of the ffmpeg row.
    bool ok = false;
};

// Frames decoded so far, from ffmpeg's progress lines on its standard output.
class FfmpegRun {
public:
    explicit FfmpegRun(const QString& url) {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            // Takes complete lines only; a half-received one stays buffered until its end arrives.
            // Each "frame=" line carries the running total, so the newest value replaces the last:
            // "frame=250" gives 250.
            while (process_.canReadLine()) {
                const QByteArray line = process_.readLine().trimmed();
                if (line.startsWith("frame="))
                    frames_ = line.mid(6).toULongLong();
            }
        });
        // Keeps ffmpeg's messages out of the progress lines that are parsed above; they go to the
        // null device.
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.setStandardErrorFile(QProcess::nullDevice());
        // Progress comes every 0.1 s, so a count read from here may lag by about that much: some 2
        // or 3 frames at 25 fps, against 200 in a stretch of 8 s. The decoded frames go to the
        // null muxer.
        process_.start(QStringLiteral("ffmpeg"),
                       {"-nostdin", "-hide_banner", "-loglevel", "error", "-stats_period", "0.1",
                        "-progress", "pipe:1", "-f", "mpjpeg", "-i", url, "-f", "null", "-"});
    }
    // Asks the process to end, then kills it if it has not gone after 3 s. The last wait collects
    // a killed process and returns at once if the first wait succeeded. This keeps a leftover
    // ffmpeg from using CPU in the next round.
    ~FfmpegRun() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000))
                process_.kill();
            process_.waitForFinished(3000);
        }
    }
    FfmpegRun(const FfmpegRun&) = delete;
    FfmpegRun& operator=(const FfmpegRun&) = delete;
    bool Running() const { return process_.state() == QProcess::Running; }
    pid_t Pid() const { return static_cast<pid_t>(process_.processId()); }
    std::uint64_t Frames() const { return frames_; }

private:
    QProcess process_;
    std::uint64_t frames_ = 0;
};

// The counterpart of ProgramRound::Measure: one ffmpeg process for each stream, measured over the
// same number of seconds. The processes end when runs goes out of scope, before the bare decoders
// are timed.
FfmpegSample MeasureFfmpeg(const QString& url, int streams, int seconds) {
    std::vector<std::unique_ptr<FfmpegRun>> runs;
    for (int i = 0; i < streams; ++i)
        runs.push_back(std::make_unique<FfmpegRun>(url));
    RunEventLoop(kWarmupMs);
    FfmpegSample s;
    // Frame counts change only while the event loop runs, since that is when progress lines are
    // read; the CPU times are fetched afresh on each call.
    auto sum = [&runs](double& cpu, std::uint64_t& frames) {
        cpu = 0;
        frames = 0;
        for (const auto& r : runs) {
            cpu += qb::bench::ProcessCpuSeconds(r->Pid());
            frames += r->Frames();
        }
    };
    // A process that failed to start or has quit would still count in the divisor below, so the
    // sample is given up with ok left false.
    for (const auto& r : runs)
        if (!r->Running())
            return s;
    double cpu0 = 0, cpu1 = 0;
    std::uint64_t frames0 = 0, frames1 = 0;
    sum(cpu0, frames0);
    QElapsedTimer wall;
    wall.start();
    RunEventLoop(seconds * 1000);
    sum(cpu1, frames1);
    const double streamSeconds =
        static_cast<double>(wall.elapsed()) / 1000.0 * static_cast<double>(streams);
    s.cpuPerStreamSecond = (cpu1 - cpu0) / streamSeconds;
    s.framesPerStreamSecond = static_cast<double>(frames1 - frames0) / streamSeconds;
    s.ok = frames1 > frames0;
    return s;
}

// getloadavg returns how many values it filled in; -1 is printed if the load is not available.
double LoadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// min / median of the values, as text.
QString MinMedian(std::vector<double> values, int decimals = 2) {
    // An empty set has no minimum to dereference. The dash marks columns without data, such as the
    // ffmpeg ratios when ffmpeg is not installed.
    if (values.empty())
        return QStringLiteral("-");
    return QStringLiteral("%1 / %2")
        .arg(*std::min_element(values.begin(), values.end()), 0, 'f', decimals)
        .arg(qb::bench::Percentile(values, 0.5), 0, 'f', decimals);
}

// Reads flag and value pairs after the program's name, so a valid list has an odd length:
// "bench_live --rounds 5" has 3 entries. A flag without its value makes the length even and fails
// at the final return, as an unknown flag does in the loop.
bool ParseOptions(const QStringList& args, Options& o) {
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& value = args[i + 1];
        if (args[i] == QLatin1String("--streams")) {
            o.streams.clear();
            // toInt gives 0 for text that is not a number, which is raised to 1 here: "4,x"
            // becomes 4 and 1. Code further on divides by the number of streams and reads the
            // first pair, so 0 must not get through.
            for (const QString& n : value.split(u','))
                o.streams << std::max(1, n.toInt());
        } else if (args[i] == QLatin1String("--modes")) {
            o.modes = value.split(u',');
        } else if (args[i] == QLatin1String("--rounds")) {
            o.rounds = std::max(1, value.toInt());
        } else if (args[i] == QLatin1String("--seconds")) {
            o.seconds = std::max(1, value.toInt());
        } else if (args[i] == QLatin1String("--size")) {
            o.size = value;
        } else if (args[i] == QLatin1String("--fps")) {
            o.fps = value;
        } else if (args[i] == QLatin1String("--xserver-pid")) {
            // Text that is not a number gives 0, which leaves the X server unmeasured.
            o.xserver = static_cast<pid_t>(value.toInt());
        } else {
            return false;
        }
    }
    return args.size() % 2 == 1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Options o;
    const QStringList args = QCoreApplication::arguments();
    // Asking for help prints the same text as a bad command line, but exits with 0 instead of 2.
    if (args.contains(QLatin1String("--help")) || !ParseOptions(args, o)) {
        std::printf("Usage: bench_live [--streams 1,4,8] [--rounds 3] [--seconds 8]\n"
                    "  [--modes shown,hidden,minimised,covered] [--size 1280x720] [--fps 25]\n"
                    "  [--xserver-pid PID]\n"
                    "Run on a real X server (scripts/bench-live starts Xvfb).\n");
        return args.contains(QLatin1String("--help")) ? 0 : 2;
    }
    // Checked before the mapper is made: Unmap and Map treat winId() as an X window id, which
    // holds only on Qt's xcb platform.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "bench_live needs an X server (QT_QPA_PLATFORM=xcb)\n");
        return 2;
    }
    WindowMapper mapper;
    if (!mapper.Ok()) {
        std::fprintf(stderr, "no connection to the X server\n");
        return 2;
    }
    qb::test::TestcamProcess camera;
    if (!camera.Start({QStringLiteral("--size"), o.size, QStringLiteral("--fps"), o.fps})) {
        std::fprintf(stderr, "%s\n", qPrintable(camera.ErrorText()));
        return 1;
    }
    const bool haveFfmpeg = !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();

    std::printf("Live views: %s at %s fps, %d rounds of %d s per mode, load average %.2f at the "
                "start\n\n",
                qPrintable(o.size), qPrintable(o.fps), o.rounds, o.seconds, LoadAverage());
    for (int streams : o.streams) {
        // Each mode's vector gets one entry per round, as do ffmpeg, bare and displayDecode, so
        // the same index means the same round in all of them. The ratios below depend on that.
        std::map<QString, std::vector<ProgramSample>> program;
        std::vector<FfmpegSample> ffmpeg;
        std::vector<double> bare;          // CPU s per frame
        std::vector<double> displayDecode; // CPU s per frame
        std::vector<QByteArray> samples;
        qb::media::PixelSize area;
        // Program, ffmpeg and bare decoders take turns within each round, so that a slow change in
        // the machine's load touches all of them and not one side only.
        for (int round = 0; round < o.rounds; ++round) {
            {
                // The inner block closes the live views before ffmpeg starts; otherwise both would
                // decode at once and compete for the CPU.
                ProgramRound live(camera.Address(), streams, mapper);
                if (!live.WaitForFrames()) {
                    std::fprintf(stderr, "no frames from the simulated camera\n");
                    return 1;
                }
                // Read while the views are still shown and untouched by any mode. The bare display
                // decode then aims at the same picture size.
                area = live.ViewArea();
                for (const QString& mode : o.modes) {
                    live.Apply(mode);
                    RunEventLoop(kSettleMs);
                    program[mode].push_back(live.Measure(o.seconds, o.xserver, samples));
                    live.Restore(mode);
                    RunEventLoop(kSettleMs);
                }
            }
            // main never enters the application's own event loop, so objects left to deleteLater()
            // when the windows closed are deleted explicitly here, before the next timing.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (haveFfmpeg)
                ffmpeg.push_back(MeasureFfmpeg(camera.StreamUrl(), streams, o.seconds));
            // Both decoders get the same frames, taken from the live streams above, and give CPU
            // seconds per frame.
            bare.push_back(qb::bench::BareDecodeSeconds(samples));
            displayDecode.push_back(qb::bench::DisplayDecodeSeconds(samples, area));
        }

        std::printf("%d stream(s), load average %.2f at the end\n\n", streams, LoadAverage());
        std::printf("| mode | CPU s/stream-s | vs ffmpeg -f null | vs bare decode | vs shown "
                    "| UI ms/frame | stream ms/frame | X server s/stream-s | ticks/stream-s "
                    "| display decodes | frames/stream-s |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
        for (const QString& mode : o.modes) {
            const auto& runs = program[mode];
            std::vector<double> cpu, vsFfmpeg, vsBare, vsShown, ui, stream, xserver, ticks, fps;
            std::uint64_t decodes = 0;
            for (std::size_t r = 0; r < runs.size(); ++r) {
                const ProgramSample& s = runs[r];
                cpu.push_back(s.cpuPerStreamSecond);
                // Divides within a round and takes the median afterwards, so that both sides of a
                // ratio saw similar conditions. Rounds without a usable ffmpeg sample are skipped.
                if (r < ffmpeg.size() && ffmpeg[r].ok && ffmpeg[r].cpuPerStreamSecond > 0)
                    vsFfmpeg.push_back(s.cpuPerStreamSecond / ffmpeg[r].cpuPerStreamSecond);
                // bare holds seconds per frame, so it is multiplied by the frame rate first: 0.002
                // s at 25 frames/s is 0.05 per stream-second, and a program at 0.06 comes out as
                // 1.2.
                if (r < bare.size() && bare[r] > 0)
                    vsBare.push_back(s.cpuPerStreamSecond / (bare[r] * s.framesPerStreamSecond));
                // Looks with count() first, because operator[] would add an empty "shown" entry.
                // If that mode was not asked for, the column shows a dash.
                if (program.count("shown") && r < program["shown"].size())
                    vsShown.push_back(s.cpuPerStreamSecond /
                                      program["shown"][r].cpuPerStreamSecond);
                ui.push_back(s.uiMsPerFrame);
                stream.push_back(s.streamMsPerFrame);
                xserver.push_back(s.xserverPerStreamSecond);
                // Uses the requested length of the stretch: 1600 ticks in 8 s over 8 streams are
                // 25 for each stream-second.
                ticks.push_back(static_cast<double>(s.ticks) / (o.seconds * streams));
                fps.push_back(s.framesPerStreamSecond);
                decodes += s.displayDecodes;
            }
            // The row for "shown" prints a plain 1, being the reference itself.
            std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %llu | %s |\n",
                        qPrintable(mode), qPrintable(MinMedian(cpu, 4)),
                        qPrintable(MinMedian(vsFfmpeg)), qPrintable(MinMedian(vsBare)),
                        qPrintable(mode == QLatin1String("shown") ? QStringLiteral("1")
                                                                  : MinMedian(vsShown, 3)),
                        qPrintable(MinMedian(ui, 3)), qPrintable(MinMedian(stream, 3)),
                        qPrintable(MinMedian(xserver, 4)), qPrintable(MinMedian(ticks, 1)),
                        static_cast<unsigned long long>(decodes), qPrintable(MinMedian(fps, 1)));
        }
        std::vector<double> ffmpegCpu, ffmpegFps, bareCpu;
        for (const FfmpegSample& f : ffmpeg) {
            if (f.ok) {
                ffmpegCpu.push_back(f.cpuPerStreamSecond);
                ffmpegFps.push_back(f.framesPerStreamSecond);
            }
        }
        // The bare decoders' times are per frame and need a rate to stand beside the CPU column.
        // The first round of "shown" supplies it, or 25 when that mode was not run.
        const double frames = program.count("shown") && !program["shown"].empty()
                                  ? program["shown"].front().framesPerStreamSecond
                                  : 25.0;
        std::vector<double> displayDecodeCpu, displayDecodeVsBare, displayDecodeVsFfmpeg;
        for (double b : bare)
            bareCpu.push_back(b * frames);
        for (std::size_t r = 0; r < displayDecode.size(); ++r) {
            displayDecodeCpu.push_back(displayDecode[r] * frames);
            // Both sides are per frame here, so the rate cancels out; ffmpeg's figure is per
            // stream-second, which is why the ratio to it includes frames.
            if (r < bare.size() && bare[r] > 0)
                displayDecodeVsBare.push_back(displayDecode[r] / bare[r]);
            if (r < ffmpeg.size() && ffmpeg[r].ok && ffmpeg[r].cpuPerStreamSecond > 0)
                displayDecodeVsFfmpeg.push_back(displayDecode[r] * frames /
                                                ffmpeg[r].cpuPerStreamSecond);
        }
        std::printf("| ffmpeg -f null | %s | | | | | | | | | %s |\n",
                    qPrintable(haveFfmpeg ? MinMedian(ffmpegCpu, 4) : QStringLiteral("no ffmpeg")),
                    qPrintable(MinMedian(ffmpegFps, 1)));
        std::printf("| bare TurboJPEG decode | %s | | | | | | | | | |\n",
                    qPrintable(MinMedian(bareCpu, 4)));
        // What the view cannot do without: its decode alone, before scaling and painting.
        std::printf("| the view's decode alone (%dx%d) | %s | %s | %s | | | | | | | |\n\n",
                    area.width, area.height, qPrintable(MinMedian(displayDecodeCpu, 4)),
                    qPrintable(MinMedian(displayDecodeVsFfmpeg)),
                    qPrintable(MinMedian(displayDecodeVsBare)));
        // Output to a pipe or file is buffered in large blocks; flushing makes each table visible
        // as soon as its number of streams is done.
        std::fflush(stdout);
    }
    return 0;
}
