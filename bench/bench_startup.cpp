// From starting the program to its main window painted. Each run is a fresh
// process: this binary again with --child, which does what quillbeam's main
// does (the real QuillbeamApp and its InitInstance) with one addition, an event
// filter that reports once the main window's first paint has finished and then
// ends the process. The parent times from starting the process to that report
// on the monotonic clock both share. The baseline, started alternately in the
// same run, is a bare Qt dialog with a list, an edit and two buttons (--bare-child):
// what any Qt Widgets program pays before its first window is painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

#include "app/quillbeam_app.h"
#include "bench/bench_support.h"

namespace {

long long MonotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

class FirstPaintReporter : public QObject {
public:
    explicit FirstPaintReporter(long long enteredMain) : enteredMain(enteredMain) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || reported)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !qobject_cast<QDialog*>(widget->window()))
            return false;
        reported = true;
        // After the whole paint pass this paint event belongs to.
        QTimer::singleShot(0, [entered = enteredMain] {
            std::printf("SHOWN %lld %lld %lld\n", entered, MonotonicNs(),
                        qb::bench::PeakResidentKiB());
            std::fflush(stdout);
            std::_Exit(0);
        });
        return false;
    }

private:
    long long enteredMain;
    bool reported = false;
};

int ChildMain(int argc, char** argv) {
    const long long entered = MonotonicNs();
    qb::app::QuillbeamApp app(argc, argv);
    FirstPaintReporter reporter(entered);
    app.installEventFilter(&reporter);
    app.InitInstance();
    return 3; // the window closed before it was painted
}

int BareChildMain(int argc, char** argv) {
    const long long entered = MonotonicNs();
    QApplication app(argc, argv);
    FirstPaintReporter reporter(entered);
    app.installEventFilter(&reporter);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget;
    for (int i = 0; i < 12; ++i)
        list->addItem(QStringLiteral("camera-%1.local").arg(i));
    layout->addWidget(list);
    layout->addWidget(new QLineEdit);
    layout->addWidget(new QPushButton(QStringLiteral("Open")));
    layout->addWidget(new QPushButton(QStringLiteral("Cancel")));
    dialog.exec();
    return 3;
}

struct Run {
    bool ok = false;
    double totalMs = 0;  // process start to main window painted
    double inMainMs = 0; // main() entered to main window painted
    double peakMiB = 0;  // the most memory the process held until then
};

// The settings database is made by the first (untimed) run and opened by the
// timed ones, as on a user's machine.
Run StartOnce(const QString& self, const QTemporaryDir& home, const char* mode) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(home.path());
    child.setStandardErrorFile(QProcess::nullDevice());
    const long long started = MonotonicNs();
    child.start(self, {QString::fromLatin1(mode)});
    Run run;
    if (!child.waitForStarted(10000))
        return run;
    while (!child.canReadLine() && child.state() == QProcess::Running)
        child.waitForReadyRead(10000);
    const QList<QByteArray> fields = child.readLine().trimmed().split(' ');
    child.waitForFinished(10000);
    if (fields.size() != 4 || fields[0] != "SHOWN")
        return run;
    const long long entered = fields[1].toLongLong();
    const long long shown = fields[2].toLongLong();
    run.ok = true;
    run.totalMs = double(shown - started) / 1e6;
    run.inMainMs = double(shown - entered) / 1e6;
    run.peakMiB = double(fields[3].toLongLong()) / 1024;
    return run;
}

// A history of `lines` addresses as people type them, in no order: the
// main window's list sorts them.
QByteArray HistoryOf(int lines) {
    QByteArray history;
    for (int i = 0; i < lines; ++i) {
        const int n = int((std::uint32_t(i) * 2654435761u) % std::uint32_t(lines));
        const QByteArray port = QByteArray::number(8000 + n % 100);
        if (n % 3 == 0)
            history += "Camera-" + QByteArray::number(n) + ".example.net:" + port + '\n';
        else
            history += "192.168." + QByteArray::number(n / 250 % 256) + '.' +
                       QByteArray::number(n % 250) + ':' + port + '\n';
    }
    return history;
}

// The first argument: how many lines the history file holds.
void BM_StartToMainWindowShown(benchmark::State& state) {
    QTemporaryDir home;
    QFile history(home.filePath("urls_used.cam"));
    if (!home.isValid() || !history.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const int lines = int(state.range(0));
    if (lines == 12) {
        for (int i = 0; i < 12; ++i)
            history.write(
                QStringLiteral("camera-%1.local:80%2\n").arg(i).arg(i, 2, 10, QChar('0')).toUtf8());
    } else {
        history.write(HistoryOf(lines));
    }
    history.close();
    const QString self = QCoreApplication::applicationFilePath();
    if (!StartOnce(self, home, "--child").ok || !StartOnce(self, home, "--bare-child").ok) {
        state.SkipWithError("the child did not report its main window");
        return;
    }
    std::vector<double> totals, inMain, bare, peak;
    for (auto _ : state) {
        const Run run = StartOnce(self, home, "--child");
        const Run bareRun = StartOnce(self, home, "--bare-child");
        if (!run.ok || !bareRun.ok) {
            state.SkipWithError("the child did not report its main window");
            break;
        }
        state.SetIterationTime(run.totalMs / 1e3);
        totals.push_back(run.totalMs);
        inMain.push_back(run.inMainMs);
        bare.push_back(bareRun.totalMs);
        peak.push_back(run.peakMiB);
    }
    if (!totals.empty()) {
        state.counters["median_ms"] = qb::bench::Percentile(totals, 0.5);
        state.counters["p90_ms"] = qb::bench::Percentile(totals, 0.9);
        state.counters["min_ms"] = qb::bench::Percentile(totals, 0.0);
        state.counters["in_main_median_ms"] = qb::bench::Percentile(inMain, 0.5);
        state.counters["bare_qt_median_ms"] = qb::bench::Percentile(bare, 0.5);
        state.counters["ratio"] =
            qb::bench::Percentile(totals, 0.5) / qb::bench::Percentile(bare, 0.5);
        state.counters["peak_rss_mib"] = qb::bench::Percentile(peak, 0.5);
    }
}

BENCHMARK(BM_StartToMainWindowShown)
    ->Arg(12)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// A history far longer than anyone types, read whole (it stays under the
// reader's 4 MiB bound): the list must still fill without the square of the
// count. And one of a million lines, of which the reader takes the first 4 MiB.
BENCHMARK(BM_StartToMainWindowShown)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--child")
        return ChildMain(argc, argv);
    if (argc > 1 && std::string_view(argv[1]) == "--bare-child")
        return BareChildMain(argc, argv);
    QCoreApplication app(argc, argv);
    return qb::bench::RunBenchmarks(argc, argv);
}
