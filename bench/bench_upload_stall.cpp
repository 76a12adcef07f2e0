// What an FTP server that accepts the connection and never answers costs the
// program: two cameras save once a second, the first uploads every save to the
// black-hole server on 127.0.0.1:21, the second only saves. Printed: the longest
// time the user-interface thread did not come back to its event loop (a 1 ms
// timer's largest gap), and each camera's saves against the seconds run.
//
//   bench_upload_stall [--seconds 40] [--no-ftp]
//
// --no-ftp leaves "FTP Auto" off: the same run's stall without any upload, for
// comparison (the saves themselves run on the user-interface thread).
// It binds port 21: scripts/bench-upload-stall runs it in a network namespace
// of its own when it can.
#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "tests/support/camera_pair_fixture.h"
#include "tests/support/testcam_process.h"
#include "windows/camera_panel_ids.h"

using namespace qb;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf("--seconds");
    const int seconds = at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : 40;

    // Accepts and keeps every connection, and never says a word.
    QTcpServer blackHole;
    std::vector<QTcpSocket*> held;
    if (!blackHole.listen(QHostAddress::LocalHost, 21)) {
        std::fprintf(stderr, "port 21: %s\n", qPrintable(blackHole.errorString()));
        return 2;
    }
    QObject::connect(&blackHole, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = blackHole.nextPendingConnection())
            held.push_back(s);
    });

    test::TestcamProcess cameraA, cameraB;
    if (!cameraA.Start({"--size", "640x480", "--fps", "10"}) ||
        !cameraB.Start({"--size", "640x480", "--fps", "10"})) {
        std::fprintf(stderr, "cameras did not start\n");
        return 1;
    }
    test::CameraPairFixture uploading, saving;
    uploading.Open(cameraA.Address());
    saving.Open(cameraB.Address());
    if (!uploading.WaitForFrames() || !saving.WaitForFrames()) {
        std::fprintf(stderr, "no frames\n");
        return 1;
    }
    for (test::CameraPairFixture* pair : {&uploading, &saving}) {
        pair->panel->SetDlgItemText(windows::IDC_SAVEFOLDER, pair->SaveFolder());
        pair->panel->SetDlgItemText(windows::IDC_SAVESECONDS, "1");
        if (!pair->panel->Item<QCheckBox>(windows::IDC_APPENDTIME)->isChecked())
            pair->panel->ClickButton(windows::IDC_APPENDTIME);
    }
    uploading.panel->SetDlgItemText(windows::IDC_FTPSERVER, "127.0.0.1");
    uploading.panel->SetDlgItemText(windows::IDC_FTPUSER, "user");
    uploading.panel->SetDlgItemText(windows::IDC_FTPSECONDS, "1");
    if (!args.contains("--no-ftp"))
        uploading.panel->ClickButton(windows::IDC_FTPAUTO);
    uploading.panel->ClickButton(windows::IDC_SAVEAUTO);
    saving.panel->ClickButton(windows::IDC_SAVEAUTO);

    // An interval of 1 makes a save due every second clock second: the clocks
    // run twice as fast as the wall, for one save a second.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        uploading.clock.Advance(1);
        saving.clock.Advance(1);
    });
    tick.start(500);

    QElapsedTimer run, sinceLast;
    qint64 longestGapMs = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout,
                     [&] { longestGapMs = std::max(longestGapMs, sinceLast.restart()); });
    run.start();
    sinceLast.start();
    probe.start(1);
    // exit, not quit: quitting asks the windows to close, and dialogs refuse.
    QTimer::singleShot(seconds * 1000, &app, [] { QCoreApplication::exit(0); });
    app.exec();

    auto saves = [](test::CameraPairFixture& pair) {
        return QDir(pair.SaveFolder()).entryList({"*.jpg"}, QDir::Files).size();
    };
    std::printf("seconds run: %.1f, black-hole connections: %zu\n", run.elapsed() / 1000.0,
                held.size());
    std::printf("longest user-interface stall: %lld ms (a 1 ms timer's largest gap)\n",
                static_cast<long long>(longestGapMs));
    std::printf("saves: uploading camera %lld, saving camera %lld, seconds %d (one a second due)\n",
                static_cast<long long>(saves(uploading)), static_cast<long long>(saves(saving)),
                seconds);
    for (test::CameraPairFixture* pair : {&uploading, &saving})
        std::printf("camera: auto save %d, last save at %lld, last file %s\n",
                    int(pair->camera->AutoSave()),
                    static_cast<long long>(pair->camera->Schedule().lastSaveTime),
                    qPrintable(pair->camera->LastSavedPath()));
    return 0;
}
