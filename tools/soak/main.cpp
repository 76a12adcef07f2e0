// quillbeam-soak [--minutes N] [--sample-seconds S]: the program's windows run
// unattended against simulated cameras and a local FTP server; exits 0 when
// nothing grew or stopped, 1 when something did, 2 when it could not run.
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QSocketNotifier>

#include "tools/soak/soak_run.h"

namespace {

// The write end of the pipe that turns SIGINT and SIGTERM into an event; a
// signal handler can reach nothing else.
int interruptPipe = -1;

void OnInterrupt(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(interruptPipe, &byte, 1);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption minutes(QStringLiteral("minutes"),
                                     QStringLiteral("Length of the run (default 30)."),
                                     QStringLiteral("N"), QStringLiteral("30"));
    const QCommandLineOption sample(
        QStringLiteral("sample-seconds"),
        QStringLiteral("Seconds between readings (default 60; shorter to try the driver out)."),
        QStringLiteral("S"), QStringLiteral("60"));
    parser.addOptions({minutes, sample});
    parser.process(app);

    qb::soak::SoakOptions options;
    bool minutesOk = false, sampleOk = false;
    options.minutes = parser.value(minutes).toInt(&minutesOk);
    options.sampleSeconds = parser.value(sample).toInt(&sampleOk);
    if (!minutesOk || options.minutes < 1 || options.minutes > 24 * 60 || !sampleOk ||
        options.sampleSeconds < 1 || options.sampleSeconds > 3600) {
        std::fprintf(stderr, "quillbeam-soak: --minutes wants 1 to 1440, --sample-seconds 1 to "
                             "3600\n");
        return 2;
    }
    qb::soak::SoakRun run(options);

    // Interrupted, the run still closes its windows and stops its cameras and
    // server instead of leaving them behind.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("quillbeam-soak: pipe");
        return 2;
    }
    interruptPipe = fds[1];
    QSocketNotifier interrupts(fds[0], QSocketNotifier::Read);
    QObject::connect(&interrupts, &QSocketNotifier::activated, &run, [&] {
        char byte;
        while (::read(fds[0], &byte, 1) > 0) {
        }
        run.Interrupt();
    });
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    return run.Run();
}
