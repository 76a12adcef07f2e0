// How long closing a camera takes while its upload is stuck, through its real
// windows: Escape on the live view, then the deletions the event loop runs,
// until control is back in the event loop. Stuck where users meet it: in the
// name lookup (a DNS server that never answers), in connecting (a server
// whose queue is full, so the handshake is never answered), at the greeting
// (a server that accepts and never speaks) and in the transfer (a server
// taking 2 KiB a second). Each once with the program's UploadThreads, which
// the closing hands a running upload to, and once joining the thread on close,
// as the uploader did before, for comparison.
//
//   bench_close_upload [--lookup]
//
// --lookup expects /etc/resolv.conf to name 127.0.0.1, where the benchmark
// swallows every query: scripts/bench-close-upload runs it so, in a mount and
// network namespace of its own.
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "capture/upload_threads.h"
#include "tests/platform/media/media_peers.h"
#include "tests/support/camera_pair_fixture.h"
#include "tests/support/ftp_server_process.h"
#include "windows/camera_panel_ids.h"

using namespace qb;

namespace {

// A listener whose queue is full: a further connection's handshake is never
// answered, so connecting waits.
class FullQueue {
public:
    FullQueue() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 0);
        socklen_t length = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        for (int& filler : fillers_) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
    }
    ~FullQueue() {
        for (int filler : fillers_)
            ::close(filler);
        ::close(listener_);
    }
    int Port() const { return port_; }

private:
    int listener_ = -1;
    int fillers_[2] = {-1, -1};
    int port_ = 0;
};

struct Case {
    const char* stuck;
    QString server;
};

// Milliseconds from Escape on the live view to being back in the event loop.
double CloseWhileUploading(const Case& c, bool handOver, const QByteArray& image) {
    test::CameraPairFixture pair;
    capture::UploadThreads leftovers;
    if (handOver)
        pair.uploadThreads = &leftovers;
    pair.Open(QStringLiteral("127.0.0.1:1"));
    windows::CameraPanel& panel = *pair.panel;
    panel.SetDlgItemText(windows::IDC_SAVEFOLDER, pair.SaveFolder());
    panel.SetDlgItemText(windows::IDC_FTPSERVER, c.server);
    panel.SetDlgItemText(windows::IDC_FTPUSER, QStringLiteral("uploader"));
    panel.SetDlgItemText(windows::IDC_FTPPASSWORD, QStringLiteral("pw"));
    panel.ClickButton(windows::IDC_SAVECURRENT); // names image.jpg; no camera, so no picture
    QFile file(pair.SaveFolder() + QStringLiteral("/image.jpg"));
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
        return -1;
    file.close();
    panel.ClickButton(windows::IDC_FTPLASTSAVED);
    QTest::qWait(1500); // well inside the stuck step
    if (!pair.camera->UploadRunning())
        return -2; // it ended: nothing to measure
    QElapsedTimer timer;
    timer.start();
    pair.view->Command(dialogs::IDCANCEL);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pair.camera.reset(); // the fixture's hold; the windows' went with them
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool lookup = app.arguments().contains(QStringLiteral("--lookup"));

    QUdpSocket dns; // swallows every query: a lookup that never ends
    if (lookup && !dns.bind(QHostAddress::LocalHost, 53))
        std::fprintf(stderr, "cannot take 127.0.0.1:53: %s\n", qPrintable(dns.errorString()));
    FullQueue full;
    test::SilentPort silent;
    QTemporaryDir home;
    test::FtpServerProcess slow;
    test::FtpServerProcess::Options options;
    options.user = QStringLiteral("uploader");
    options.password = QStringLiteral("pw");
    options.home = home.path();
    options.readLimit = 2048;
    if (slow.Start(options) != test::FtpServerProcess::StartResult::Ready) {
        std::fprintf(stderr, "no FTP server: %s\n", qPrintable(slow.ErrorText()));
        return 1;
    }
    std::vector<Case> cases;
    if (lookup)
        cases.push_back({"name lookup", QStringLiteral("ftp://uploads.camera-bench.example")});
    cases.push_back({"connecting", QStringLiteral("ftp://127.0.0.1:%1").arg(full.Port())});
    cases.push_back({"greeting", QStringLiteral("ftp://127.0.0.1:%1").arg(silent.Port())});
    cases.push_back({"transfer", QStringLiteral("ftp://127.0.0.1:%1").arg(slow.Port())});
    const QByteArray image(4 << 20, 'x');

    std::printf("| upload stuck in | close, upload handed over (ms) | close, thread joined "
                "(ms) |\n|---|---|---|\n");
    for (const Case& c : cases) {
        const double handedOver = CloseWhileUploading(c, true, image);
        const double joined = CloseWhileUploading(c, false, image);
        std::printf("| %s | %.1f | %.1f |\n", c.stuck, handedOver, joined);
    }
    return 0;
}
