// RTSP benchmark: what an H.264 camera costs the RTSP worker, shown and
// hidden, against `ffmpeg -rtsp_transport tcp -i URL -f null -` on the same
// stream, all in one run.
//
//   bench_rtsp [--seconds 40] [--size 1280x720] [--fps 25] [--bitrate 3000]
//              [--gop 50] [--save-every 10] [--codec h264|h265]
//
// One GStreamer RTSP server (tests/support/rtsp_camera.py, one shared
// encoder, so every client gets the same bytes) serves every client at once:
// ffmpeg as a user runs it, ffmpeg held to one decoding thread (the bare
// library path), and three workers: decoding every picture with the view's
// scaling of each to 906 x 510 on a thread of its own ("shown"), decoding
// nothing ("hidden"), and decoding only the picture a save every
// --save-every seconds asks for ("hidden, saving"). The server's CPU is not
// counted. CPU is measured per thread (the workers') or per process
// (ffmpeg's) over the run after a warm-up.
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include "bench/process_cpu.h"
#include "platform/media/display_scaler.h"
#include "platform/media/rtsp_worker.h"
#include "tests/support/rtsp_camera_process.h"

using namespace qb::media;
using qb::bench::ThreadCpuTimes;

namespace {

constexpr int kWarmupSeconds = 4;
constexpr PixelSize kShownSize{906, 510}; // the live view's 604 x 330 dialog units, fitted

struct Options {
    int seconds = 40;
    QString size = QStringLiteral("1280x720");
    int fps = 25;
    int bitrate = 3000;
    int gop = 50;
    int saveEvery = 10;
    QString codec = QStringLiteral("h264");
};

Options Parse(const QStringList& args) {
    Options o;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& name = args[i];
        const QString& value = args[i + 1];
        if (name == QLatin1String("--seconds"))
            o.seconds = value.toInt();
        else if (name == QLatin1String("--size"))
            o.size = value;
        else if (name == QLatin1String("--fps"))
            o.fps = value.toInt();
        else if (name == QLatin1String("--bitrate"))
            o.bitrate = value.toInt();
        else if (name == QLatin1String("--gop"))
            o.gop = value.toInt();
        else if (name == QLatin1String("--save-every"))
            o.saveEvery = value.toInt();
        else if (name == QLatin1String("--codec"))
            o.codec = value;
    }
    return o;
}

// CPU seconds of a process so far, exited threads included (/proc/PID/stat).
double ProcessCpu(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line (11 and 12 here).
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The thread that came into being since `before` under that name.
int NewThread(const std::map<int, qb::bench::ThreadCpu>& before, const char* name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (const auto& [tid, thread] : ThreadCpuTimes())
            if (!before.contains(tid) && thread.name == QLatin1String(name))
                return tid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

double ThreadSeconds(int tid) {
    const auto threads = ThreadCpuTimes();
    const auto found = threads.find(tid);
    return found == threads.end() ? 0 : found->second.seconds;
}

// ffmpeg as a user runs it, counting the pictures it decodes.
class Ffmpeg {
public:
    Ffmpeg(const QString& url, bool oneThread) {
        QStringList args{"-hide_banner", "-loglevel", "error", "-nostats", "-progress", "pipe:1"};
        if (oneThread)
            args << "-threads"
                 << "1";
        args << "-rtsp_transport"
             << "tcp"
             << "-i" << url << "-f"
             << "null"
             << "-";
        process_.start(QStringLiteral("ffmpeg"), args);
        process_.waitForStarted(5000);
    }
    ~Ffmpeg() {
        process_.kill();
        process_.waitForFinished(3000);
    }
    qint64 Pid() const { return process_.processId(); }
    // The frame count of the newest progress report.
    long Frames() {
        process_.waitForReadyRead(50);
        output_ += process_.readAllStandardOutput();
        const qsizetype at = output_.lastIndexOf("frame=");
        return at < 0 ? 0 : output_.mid(at + 6, output_.indexOf('\n', at) - at - 6).toLong();
    }

private:
    QProcess process_;
    QByteArray output_;
};

// What the live view does with each new picture: scale it to its size.
class ViewScaling {
public:
    explicit ViewScaling(const std::atomic<RtspWorker*>& worker) : worker_(worker) {
        thread_ = std::thread([this] { Run(); });
    }
    ~ViewScaling() { Stop(); }
    // Ends the thread; pictures arriving later are not scaled.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    void FrameArrived() {
        {
            std::lock_guard lock(mutex_);
            pending_ = true;
        }
        wake_.notify_all();
    }
    std::uint64_t Scaled() const { return scaled_; }

private:
    void Run() {
        pthread_setname_np(pthread_self(), "qb-bench-view");
        DisplayScaler scaler;
        std::vector<std::uint8_t> pixels(std::size_t(kShownSize.width) * kShownSize.height * 4);
        while (true) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || pending_; });
                if (stopping_)
                    return;
                pending_ = false;
            }
            RtspWorker* worker = worker_;
            if (const auto frame = worker ? worker->NewestFrame() : nullptr) {
                scaler.Scale(frame->planes, kShownSize, DisplayScaler::Filter::Bilinear,
                             pixels.data(), kShownSize.width * 4);
                ++scaled_;
            }
        }
    }

    const std::atomic<RtspWorker*>& worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false;
    bool stopping_ = false;
    std::atomic<std::uint64_t> scaled_{0};
    std::thread thread_;
};

struct Measured {
    const char* what;
    double cpu = 0;
    std::uint64_t frames = 0;
    std::uint64_t decoded = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options o = Parse(app.arguments());
    qb::test::RtspCameraProcess camera;
    if (!camera.Start({"serve", "--shared", "--codec", o.codec, "--size", o.size, "--fps",
                       QString::number(o.fps), "--bitrate", QString::number(o.bitrate), "--gop",
                       QString::number(o.gop)})) {
        std::fprintf(stderr, "%s\n", qPrintable(camera.ErrorText()));
        return 1;
    }
    const QString url = camera.Url();

    Ffmpeg ffmpeg(url, false);
    Ffmpeg ffmpegOneThread(url, true);

    std::atomic<RtspWorker*> shownWorker{nullptr};
    ViewScaling view(shownWorker);
    const auto start = [&](DecodeMode mode, StreamCallbacks callbacks, int& tid) {
        StreamConfig config;
        config.url = url.toStdString();
        const auto before = ThreadCpuTimes();
        auto worker = std::make_unique<RtspWorker>(std::move(config), std::move(callbacks), mode);
        tid = NewThread(before, "qb-rtsp");
        return worker;
    };
    int shownTid = -1, hiddenTid = -1, savingTid = -1;
    StreamCallbacks shownCallbacks;
    shownCallbacks.frameArrived = [&view] { view.FrameArrived(); };
    auto shown = start(DecodeMode::EveryPicture, shownCallbacks, shownTid);
    shownWorker = shown.get();
    auto hidden = start(DecodeMode::OnRequest, {}, hiddenTid);
    auto saving = start(DecodeMode::OnRequest, {}, savingTid);
    const int viewTid = NewThread({}, "qb-bench-view");

    std::this_thread::sleep_for(std::chrono::seconds(kWarmupSeconds));
    const auto cpuNow = [&] {
        return std::vector<double>{ThreadSeconds(shownTid) + ThreadSeconds(viewTid),
                                   ThreadSeconds(shownTid),
                                   ThreadSeconds(hiddenTid),
                                   ThreadSeconds(savingTid),
                                   ProcessCpu(ffmpeg.Pid()),
                                   ProcessCpu(ffmpegOneThread.Pid())};
    };
    const auto framesNow = [&] {
        return std::vector<std::uint64_t>{
            shown->FramesReceived(),        shown->FramesReceived(),
            hidden->FramesReceived(),       saving->FramesReceived(),
            std::uint64_t(ffmpeg.Frames()), std::uint64_t(ffmpegOneThread.Frames())};
    };
    const auto decodedNow = [&] {
        return std::vector<std::uint64_t>{shown->PicturesDecoded(),
                                          shown->PicturesDecoded(),
                                          hidden->PicturesDecoded(),
                                          saving->PicturesDecoded(),
                                          0,
                                          0};
    };
    const auto cpu0 = cpuNow();
    const auto frames0 = framesNow();
    const auto decoded0 = decodedNow();
    const auto began = std::chrono::steady_clock::now();
    int saves = 0;
    int stale = 0;
    for (int second = 1; second <= o.seconds; ++second) {
        std::this_thread::sleep_until(began + std::chrono::seconds(second));
        if (second % o.saveEvery == 0) {
            const std::uint64_t received = saving->FramesReceived();
            const auto picture = saving->CurrentPicture(std::chrono::seconds(2));
            ++saves;
            stale += (!picture || picture->sequence < received) ? 1 : 0;
        }
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const auto cpu1 = cpuNow();
    const auto frames1 = framesNow();
    const auto decoded1 = decodedNow();

    const char* names[] = {"shown (worker + view scaling)",
                           "shown (worker alone)",
                           "hidden",
                           "hidden, saving",
                           "ffmpeg -f null",
                           "ffmpeg -threads 1 -f null"};
    std::printf("%s %d fps %s, %d kbit/s, keyframe every %d pictures; %.1f s measured; "
                "%d saves (%d not current)\n",
                qPrintable(o.size), o.fps, qPrintable(o.codec), o.bitrate, o.gop, elapsed, saves,
                stale);
    std::printf("| client | frames/s | pictures decoded | CPU s/s | against ffmpeg | against "
                "ffmpeg -threads 1 |\n|---|---|---|---|---|---|\n");
    const double reference = (cpu1[4] - cpu0[4]) / elapsed;
    const double oneThread = (cpu1[5] - cpu0[5]) / elapsed;
    for (std::size_t i = 0; i < 6; ++i) {
        const double cpu = (cpu1[i] - cpu0[i]) / elapsed;
        const double frames = double(frames1[i] - frames0[i]) / elapsed;
        const double decoded = i < 4 ? double(decoded1[i] - decoded0[i]) : frames * elapsed;
        std::printf("| %s | %.1f | %.0f | %.4f | %.2f | %.2f |\n", names[i], frames, decoded, cpu,
                    reference > 0 ? cpu / reference : 0, oneThread > 0 ? cpu / oneThread : 0);
    }
    std::printf("view scalings/s: %.1f\n", double(view.Scaled()) / (elapsed + kWarmupSeconds));
    view.Stop();
    return 0;
}
