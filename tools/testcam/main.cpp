// quillbeam-testcam: a simulated network camera serving motion JPEG over HTTP.
#include <csignal>
#include <cstdio>
#include <thread>

#include <QCoreApplication>

#include "tools/testcam/camera_server.h"
#include "tools/testcam/testcam_options.h"

int main(int argc, char** argv) {
    // Signals are taken by sigwait below; every thread started later inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed would otherwise end the process; now the write
    // fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    std::string error;
    const auto options = qb::testcam::ParseTestcamOptions(QCoreApplication::arguments(), error);
    if (!options) {
        std::fprintf(stderr, "quillbeam-testcam: %s\n", error.c_str());
        return 2;
    }
    // For --help the parser succeeds and puts the usage text in error, so it goes to stdout with
    // exit code 0.
    if (options->help) {
        std::printf("%s", error.c_str());
        return 0;
    }

    qb::testcam::CameraServer server(*options);
    if (!server.Listen(error)) {
        std::fprintf(stderr, "quillbeam-testcam: %s\n", error.c_str());
        return 1;
    }
    std::printf("listening on %s\n", server.Address().c_str());
    // Stdout into a pipe is buffered in full, so without the flush a script waiting for this line
    // would not see it.
    std::fflush(stdout);

    std::thread serving([&server] { server.Run(); });
    int received = 0;
    sigwait(&signals, &received);
    // Run uses server by reference on the other thread, so the join must finish before server goes
    // out of scope.
    server.Stop();
    serving.join();
    return 0;
}
