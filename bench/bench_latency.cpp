// From a frame's StreamTick to its file renamed into place, through the live
// view's scheduler: a simulated camera streams to a live view and action panel
// whose clock makes every tick due for a save. Timed from outside the product
// code: an event filter on the media control sees the queued call that raises
// StreamTick, and a slot connected after the live view's runs once the save
// has returned. The baseline, timed after each save in the same run: the bare
// library path for the same camera's frame (TurboJPEG's full-size decode, its
// quality-100 4:2:0 encode, and the atomic write of the result).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "bench/bare_path.h"
#include "bench/bench_overlay.h"
#include "bench/bench_support.h"
#include "platform/media/frame_source.h"
#include "tests/support/camera_pair_fixture.h"
#include "tests/support/testcam_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes when the control's queued frame call is delivered (the tick starts) and
// moves the panel's clock past the save interval, so that every tick saves.
class TickStart : public QObject {
public:
    explicit TickStart(qb::core::ManualClock& clock) : clock(clock) {}
    Clock::time_point at;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall) {
            clock.Advance(2);
            at = Clock::now();
        }
        return false;
    }

private:
    qb::core::ManualClock& clock;
};

std::size_t AppendBytes(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// One still from the simulated camera, as it encodes its stream's frames.
QByteArray FetchSnapshot(const QString& address) {
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                   &curl_easy_cleanup);
    QByteArray body;
    if (!curl)
        return body;
    const QByteArray url = ("http://" + address + "/axis-cgi/jpg/image.cgi").toUtf8();
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &AppendBytes);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
    if (curl_easy_perform(curl.get()) != CURLE_OK)
        body.clear();
    return body;
}

ino_t InodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

void BM_TickToFile(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    qb::test::TestcamProcess camera;
    // Ten frames a second: the next tick comes well after a save has ended.
    if (!camera.Start({"--size", QStringLiteral("%1x%2").arg(width).arg(height), "--fps", "10"})) {
        std::fprintf(stderr, "%s\n", qPrintable(camera.ErrorText()));
        state.SkipWithError("the simulated camera did not start");
        return;
    }
    // QB_BENCH_DIR picks the disk the files go to; the system's temporary folder otherwise.
    const QString base = qEnvironmentVariable("QB_BENCH_DIR");
    QTemporaryDir out(base.isEmpty() ? QDir::tempPath() + "/qb-bench-XXXXXX"
                                     : base + "/qb-bench-XXXXXX");
    qb::test::CameraPairFixture pair;
    pair.Open(camera.Address());
    if (!out.isValid() || !pair.WaitForFrames(3)) {
        state.SkipWithError("no output folder or no frames");
        return;
    }
    pair.panel->SetDlgItemText(qb::windows::IDC_SAVEFOLDER, out.path());
    pair.panel->SetDlgItemText(qb::windows::IDC_SAVESECONDS, "1");
    pair.panel->SetDlgItemText(qb::windows::IDC_FILENAME, "frame");
    // What a confirmed Image Additions dialog puts into effect.
    pair.camera->ApplyOverlay(
        qb::bench::BenchOverlay(qb::bench::WriteWatermark(out.path()), width, height));
    const QString file = out.filePath("frame.jpg");
    qb::bench::BarePath bare(FetchSnapshot(camera.Address()), width, height,
                             out.filePath("bare.jpg"));
    if (!bare.Run()) {
        state.SkipWithError("no still from the camera for the baseline");
        return;
    }

    TickStart start(pair.clock);
    qb::media::FrameSource* control = pair.camera->Source();
    control->installEventFilter(&start);
    Clock::time_point end;
    int ticks = 0;
    QObject context;
    QObject::connect(control, &qb::media::FrameSource::frameArrived, &context, [&] {
        end = Clock::now();
        ++ticks;
    });
    pair.panel->ClickButton(qb::windows::IDC_SAVEAUTO);

    std::vector<double> latencies, bareTimes;
    int unsaved = 0;
    for (auto _ : state) {
        const ino_t before = InodeOf(file);
        const int target = ticks + 1;
        if (!qb::test::WaitUntil([&] { return ticks >= target; }, 10000)) {
            state.SkipWithError("the camera stopped");
            break;
        }
        if (InodeOf(file) == before)
            ++unsaved; // the grab failed: no file this tick
        const double seconds = std::chrono::duration<double>(end - start.at).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1e3);
        // Between two ticks of a 10 fps camera: well before the next frame.
        const Clock::time_point bareStart = Clock::now();
        bare.Run();
        bareTimes.push_back(std::chrono::duration<double>(Clock::now() - bareStart).count() * 1e3);
    }
    control->removeEventFilter(&start);
    if (!latencies.empty()) {
        state.counters["p50_ms"] = qb::bench::Percentile(latencies, 0.5);
        state.counters["p90_ms"] = qb::bench::Percentile(latencies, 0.9);
        state.counters["max_ms"] = qb::bench::Percentile(latencies, 1.0);
        state.counters["bare_p50_ms"] = qb::bench::Percentile(bareTimes, 0.5);
        state.counters["ratio_p50"] =
            qb::bench::Percentile(latencies, 0.5) / qb::bench::Percentile(bareTimes, 0.5);
        state.counters["file_kB"] = double(QFileInfo(file).size()) / 1024.0;
        state.counters["unsaved"] = unsaved;
    }
}

BENCHMARK(BM_TickToFile)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return qb::bench::RunBenchmarks(argc, argv);
}
