// The media control against the simulated camera over loopback.
#include "platform/media/login_prompt.h"
#include "platform/media/mjpeg_player.h"
#include "tests/platform/media/test_jpeg.h"
#include "tests/support/testcam_process.h"
#include "tools/testcam/test_pattern.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace qb::media;
using qb::test::TestcamProcess;

namespace {

// An upper limit, not a delay: the waits return as soon as their condition holds, so a generous
// value costs time only when a test fails.
constexpr int kWaitMs = 8000;
const QStringList kSmallFast = {QStringLiteral("--size"), QStringLiteral("320x240"),
                                QStringLiteral("--fps"), QStringLiteral("30")};

// Every camera started through here sends 320x240 frames, the size that the pixel positions in
// these tests are worked out for.
QStringList Options(const QStringList& extra) {
    return kSmallFast + extra;
}

// Signed channels, so that Near can subtract them in either order without wrapping around.
struct Pixel {
    int r, g, b;
};

// A grabbed packed DIB, read back.
class Dib {
public:
    // Holds its own QByteArray, so the values stay readable after the caller's array is filled by
    // a later grab.
    explicit Dib(const QByteArray& bytes) : bytes_(bytes) {}
    // Reads at a byte offset that need not be aligned. Nothing checks the range: the array must
    // hold at least `at` + 4 bytes, so a failed, empty grab must not be read.
    std::uint32_t u32(int at) const {
        return qFromLittleEndian<std::uint32_t>(bytes_.constData() + at);
    }
    std::uint16_t u16(int at) const {
        return qFromLittleEndian<std::uint16_t>(bytes_.constData() + at);
    }
    int width() const { return static_cast<int>(u32(4)); }
    // The header stores a negative height for rows that run top-down; the sign is turned so that
    // callers get a positive count.
    int height() const { return -static_cast<std::int32_t>(u32(8)); }
    Pixel at(int x, int y) const {
        // Pixels follow the 40-byte header, four bytes each and without row padding. In a 320-wide
        // image (120, 160) lies at 40 + (160 * 320 + 120) * 4 = 205320.
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.constData()) + 40 +
                        (static_cast<qsizetype>(y) * width() + x) * 4;
        // The bytes are stored blue, green, red, so the order is reversed here.
        return {p[2], p[1], p[0]};
    }
    Pixel at(std::pair<int, int> xy) const { return at(xy.first, xy.second); }
    // Reads the number that the test pattern draws into each frame as light and dark fields,
    // highest bit first: fields 1, 0, 1 give 1, then 2, then 5. Sampling the centre of a field and
    // splitting at 128 keeps JPEG losses from flipping a bit.
    int frameNumber() const {
        int n = 0;
        for (int bit = 0; bit < qb::testcam::kFrameBitCount; ++bit)
            n = n * 2 + (at(qb::testcam::FrameBitCentre(bit, width(), height())).g > 128 ? 1 : 0);
        return n;
    }

private:
    QByteArray bytes_;
};

// Each channel may be off by up to 47, which leaves room for lossy compression and colour
// conversion: a red of 230 is matched by 183 and above.
bool Near(Pixel p, qb::testcam::Rgb c) {
    return std::abs(p.r - c.r) < 48 && std::abs(p.g - c.g) < 48 && std::abs(p.b - c.b) < 48;
}

// Waiting runs the event loop, so queued signals, painting and timers of the control go on
// meanwhile. The count runs on across reconnections, which lets tests ask for more frames than one
// connection delivers.
bool WaitFrames(const MjpegPlayer& control, std::uint64_t count, int ms = kWaitMs) {
    return QTest::qWaitFor([&] { return control.FramesReceived() >= count; }, ms);
}

// Waits for `count` frames, noting whether the status text showed `text` meanwhile.
bool WaitFramesNoting(const MjpegPlayer& control, std::uint64_t count, const QString& text,
                      bool& seen) {
    return QTest::qWaitFor(
        [&] {
            // Sampled before the count is tested, so the last look is noted too. The flag is only
            // ever set here; the caller must start it at false.
            seen |= control.StatusText().contains(text);
            return control.FramesReceived() >= count;
        },
        kWaitMs);
}

// The address is set before the start. Success is not reported here: callers watch the status
// text, the frame count or the login signal.
void Play(MjpegPlayer& control, const QString& url) {
    control.SetStreamUrl(url);
    control.StartStream();
}

// A camera that wants user "viewer" with password "s3cret".
QStringList LoginOptions(const QString& scheme) {
    return Options({QStringLiteral("--user"), QStringLiteral("viewer"),
                    QStringLiteral("--password"), QStringLiteral("s3cret"),
                    QStringLiteral("--auth"), scheme});
}

// A loopback port that takes connections into its backlog and never answers.
class SilentPort {
public:
    // The port number is left at zero, so the system picks a free one, and getsockname then reads
    // it back. The system completes connections for a listening socket by itself, so a client gets
    // connected and then waits for a reply that does not come.
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 1);
        socklen_t length = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A loopback camera that answers every request with one fixed JPEG, on a
// thread of its own; at most 50 requests.
class OneImageServer {
public:
    // The whole response is built once, before the thread starts, so the thread can read it
    // without a lock. The length is announced in the header, and the image bytes may contain
    // zeros, which std::string holds like other characters.
    explicit OneImageServer(const std::vector<std::uint8_t>& jpeg) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t length = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        response_ = "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                    std::to_string(jpeg.size()) + "\r\n\r\n";
        response_.append(jpeg.begin(), jpeg.end());
        // Started last, once the socket and the response that serve() uses are ready.
        thread_ = std::thread([this] { serve(); });
    }
    ~OneImageServer() {
        // The order matters: the flag ends the loop, the join waits for it, and only then is the
        // socket closed, so the thread does not poll a descriptor that is already gone.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/axis-cgi/jpg/image.cgi").arg(port_);
    }

private:
    void serve() {
        // Only answered requests count towards the limit; time-outs and failed accepts go round
        // again.
        for (int served = 0; served < 50 && !stop_;) {
            pollfd p{fd_, POLLIN, 0};
            // The short time-out is what lets the loop notice the stop flag while no client comes.
            if (::poll(&p, 1, 50) != 1)
                continue;
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0)
                continue;
            std::string request;
            char buffer[1024];
            // Reads up to the blank line that ends the request header, since it can arrive in
            // several pieces. Time-out, disconnect and the size limit only end the reading; the
            // image is sent regardless, with MSG_NOSIGNAL so that a client that has left raises no
            // SIGPIPE.
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                pollfd c{client, POLLIN, 0};
                if (::poll(&c, 1, 2000) != 1)
                    break;
                const auto got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            ::send(client, response_.data(), response_.size(), MSG_NOSIGNAL);
            ::close(client);
            ++served;
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::string response_;
    // Atomic because the destructor sets it on one thread while serve() reads it on another.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A port with nothing listening.
int ClosedPort() {
    // Borrows a free port from the system. The number is copied into the return value before the
    // destructor closes the socket, so connecting to it is refused instead of left waiting.
    SilentPort s;
    return s.port();
}

} // namespace

TEST(MediaControl, FramesArriveAndTicksComeOnTheUiThread) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.start(kSmallFast)) << cam.errorText().toStdString();
    MjpegPlayer control;
    control.resize(320, 240);
    control.show();
    int ticks = 0;
    bool offThread = false;
    // Connected without a receiver object, so the lambda runs on whichever thread emits the
    // signal. That is what makes the thread comparison a real check and not one that Qt has
    // already settled by queueing.
    QObject::connect(&control, &MjpegPlayer::StreamTick, [&] {
        ++ticks;
        offThread |= QThread::currentThread() != control.thread();
    });
    Play(control, cam.streamUrl());
    // Read before the event loop has run again, so the text must be set by the start itself.
    EXPECT_TRUE(control.StatusText().startsWith(QStringLiteral("Connecting to http://127.0.0.1")))
        << control.StatusText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 5; }, kWaitMs));
    EXPECT_FALSE(offThread);
    EXPECT_TRUE(control.StatusText().isEmpty()) << control.StatusText().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return control.DisplayDecodes() > 0; }, kWaitMs))
        << "a shown control paints its frames";
}

TEST(MediaControl, GrabFrameGivesAPackedDibOfTheNewestFrame) {
    MjpegPlayer idle;
    // Filled with leftovers on purpose: a failed grab must empty the array and zero the count, not
    // leave the old values for the caller to mistake for a frame.
    QByteArray data("left over");
    std::int32_t count = 7;
    EXPECT_FALSE(idle.GrabFrame(1, data, count)) << "no frame yet";
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(count, 0);

    TestcamProcess cam;
    ASSERT_TRUE(cam.start(kSmallFast)) << cam.errorText().toStdString();
    MjpegPlayer control;
    Play(control, cam.streamUrl());
    ASSERT_TRUE(WaitFrames(control, 2));
    ASSERT_TRUE(control.GrabFrame(1, data, count));
    // Header plus pixels: 40 + 307200 = 307240 bytes, with no file header in front.
    ASSERT_EQ(count, 40 + 320 * 240 * 4);
    ASSERT_EQ(data.size(), count);
    const Dib dib(data);
    EXPECT_EQ(dib.u32(0), 40u);
    EXPECT_EQ(dib.width(), 320);
    EXPECT_EQ(dib.height(), 240); // stored negative: top-down
    // The remaining header fields: one plane, 32 bits per pixel, no compression, the pixel bytes
    // alone (307200), the resolution in pixels per metre (96 per inch is 3779.5, rounded up) and
    // no palette.
    EXPECT_EQ(dib.u16(12), 1);
    EXPECT_EQ(dib.u16(14), 32);
    EXPECT_EQ(dib.u32(16), 0u);
    EXPECT_EQ(dib.u32(20), 320u * 240u * 4u);
    EXPECT_EQ(dib.u32(24), 3780u);
    EXPECT_EQ(dib.u32(28), 3780u);
    EXPECT_EQ(dib.u32(32), 0u);
    EXPECT_EQ(dib.u32(36), 0u);
    for (const auto& patch : qb::testcam::kColorPatches) {
        const Pixel p = dib.at(qb::testcam::RegionCentre(patch.area, 320, 240));
        EXPECT_TRUE(Near(p, patch.color))
            << patch.name << " patch reads " << p.r << "," << p.g << "," << p.b;
    }
    const int first = dib.frameNumber();
    EXPECT_GE(first, 1);

    const auto seen = control.FramesReceived();
    // Waits relative to the current count, since frames have gone on arriving while the first grab
    // was examined.
    ASSERT_TRUE(WaitFrames(control, seen + 3));
    ASSERT_TRUE(control.GrabFrame(1, data, count));
    EXPECT_GT(Dib(data).frameNumber(), first) << "the newest frame is handed out";
}

TEST(MediaControl, TicksAreCoalescedWhenTheUiIsSlow) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.start(kSmallFast)) << cam.errorText().toStdString();
    MjpegPlayer control;
    int ticks = 0;
    QObject::connect(&control, &MjpegPlayer::StreamTick, [&] { ++ticks; });
    Play(control, cam.streamUrl());
    ASSERT_TRUE(WaitFrames(control, 2));
    // Delivers ticks that are already queued, so that the count from zero covers the busy period
    // only.
    QCoreApplication::processEvents();
    const auto before = control.FramesReceived();
    ticks = 0;
    // A plain sleep, not QTest::qWait: the event loop must stand still while the stream thread
    // goes on receiving.
    std::this_thread::sleep_for(std::chrono::milliseconds(600)); // a busy user interface
    const auto during = control.FramesReceived() - before;
    QCoreApplication::processEvents();
    // At 30 frames a second about 18 arrive in 600 ms; five are enough to prove the point on a
    // slow machine. However many came, they may leave no more than two ticks behind.
    EXPECT_GE(during, 5u);
    EXPECT_LE(ticks, 2) << during << " frames arrived while the UI was busy";
}

TEST(MediaControl, ReconnectsAfterTheCameraDropsTheStream) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.start(Options({QStringLiteral("--drop-after"), QStringLiteral("4")})))
        << cam.errorText().toStdString();
    MjpegPlayer control;
    Play(control, cam.streamUrl());
    bool sawReconnecting = false;
    // With four frames to a connection, ten need a third one, so the control must recover twice.
    // The delay reads 1 s because a stream that delivered frames does not count as a row of
    // failures.
    ASSERT_TRUE(
        WaitFramesNoting(control, 10, QStringLiteral("Reconnecting in 1 s"), sawReconnecting));
    EXPECT_TRUE(sawReconnecting);
}

TEST(MediaControl, ImperfectStreamsStillGiveFrames) {
    const QStringList faults[] = {
        {QStringLiteral("--no-content-length")},
        {QStringLiteral("--junk-between-parts")},
        {QStringLiteral("--no-content-length"), QStringLiteral("--junk-between-parts")},
        {QStringLiteral("--bad-jpeg-every"), QStringLiteral("2")},
        {QStringLiteral("--bad-jpeg-every"), QStringLiteral("3"),
         QStringLiteral("--no-content-length")},
    };
    for (const QStringList& fault : faults) {
        SCOPED_TRACE(fault.join(u' ').toStdString());
        // A new camera and a new control for each set of faults, so no state carries over from one
        // to the next.
        TestcamProcess cam;
        ASSERT_TRUE(cam.start(Options(fault))) << cam.errorText().toStdString();
        MjpegPlayer control;
        int grabs = 0;
        int failed = 0;
        // Grabs on every tick, as a capturing program would, so a damaged image handed out even
        // once is counted.
        QObject::connect(&control, &MjpegPlayer::StreamTick, [&] {
            QByteArray data;
            std::int32_t count = 0;
            ++grabs;
            // The grab is tested first: when it fails the array is empty, and reading a pixel from
            // it would run out of bounds.
            if (!control.GrabFrame(1, data, count) ||
                !Near(Dib(data).at(
                          qb::testcam::RegionCentre(qb::testcam::kColorPatches[0].area, 320, 240)),
                      qb::testcam::kColorPatches[0].color))
                ++failed;
        });
        Play(control, cam.streamUrl());
        EXPECT_TRUE(QTest::qWaitFor([&] { return grabs >= 6; }, kWaitMs));
        EXPECT_EQ(failed, 0) << "of " << grabs << " grabs";
        EXPECT_TRUE(control.StatusText().isEmpty()) << control.StatusText().toStdString();
    }
}

TEST(MediaControl, SnapshotUrlCountsEachImageAsAFrame) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.start(kSmallFast)) << cam.errorText().toStdString();
    MjpegPlayer control;
    Play(control, cam.imageUrl());
    // One request to this address yields one image, so a second frame proves that the control asks
    // again by itself.
    EXPECT_TRUE(WaitFrames(control, 2));
    QByteArray data;
    std::int32_t count = 0;
    EXPECT_TRUE(control.GrabFrame(1, data, count));
}

TEST(MediaControl, LogsInThroughThePromptWithDigestAndBasic) {
    for (const char* scheme : {"digest", "basic"}) {
        SCOPED_TRACE(scheme);
        TestcamProcess cam;
        ASSERT_TRUE(cam.start(LoginOptions(QString::fromLatin1(scheme))))
            << cam.errorText().toStdString();
        // Declared before the controls that hold its address, so it is destroyed after them.
        LoginCache logins;
        MjpegPlayer control(nullptr, &logins);
        // The spy is attached before the stream starts, so the first request cannot slip by.
        QSignalSpy asked(&control, &MjpegPlayer::loginRequested);
        Play(control, cam.streamUrl());
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked.count() == 1; }, kWaitMs));
        // The signal names the camera by host and port, the same text under which the cache files
        // its login.
        EXPECT_EQ(asked.at(0).at(0).toString(), cam.address());
        EXPECT_TRUE(control.StatusText().contains(QStringLiteral("HTTP 401")))
            << control.StatusText().toStdString();
        auto* prompt = control.findChild<LoginPrompt*>(QStringLiteral("loginPrompt"));
        ASSERT_NE(prompt, nullptr);
        EXPECT_TRUE(prompt->isVisible());
        EXPECT_FALSE(prompt->isModal());
        auto* password = prompt->findChild<QLineEdit*>(QStringLiteral("loginPassword"));
        ASSERT_NE(password, nullptr);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);

        // A wrong password brings the prompt back.
        control.SubmitLogin(QStringLiteral("viewer"), QStringLiteral("wrong"));
        // The prompt closes on submission, before the camera has judged the login.
        EXPECT_FALSE(control.LoginPromptOpen());
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked.count() == 2; }, kWaitMs));
        // A login that was refused must not be cached, or other controls of this camera would try
        // it as well.
        EXPECT_FALSE(logins.find(cam.address()).has_value());

        // Typed into the prompt's own edits and confirmed with OK.
        prompt = control.findChild<LoginPrompt*>(QStringLiteral("loginPrompt"));
        ASSERT_NE(prompt, nullptr);
        prompt->findChild<QLineEdit*>(QStringLiteral("loginUser"))
            ->setText(QStringLiteral("viewer"));
        prompt->findChild<QLineEdit*>(QStringLiteral("loginPassword"))
            ->setText(QStringLiteral("s3cret"));
        prompt->accept();
        ASSERT_TRUE(WaitFrames(control, 3));
        // Checked only after frames have arrived: by then the camera has accepted the login, and
        // the cache must have it.
        const auto kept = logins.find(cam.address());
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->user, QStringLiteral("viewer"));

        // A second control of the same camera uses the login without asking.
        MjpegPlayer second(nullptr, &logins);
        QSignalSpy secondAsked(&second, &MjpegPlayer::loginRequested);
        Play(second, cam.streamUrl());
        EXPECT_TRUE(WaitFrames(second, 3));
        EXPECT_EQ(secondAsked.count(), 0);
    }
}

TEST(MediaControl, CancelledLoginKeepsRetryingWithoutAskingAgain) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.start(LoginOptions(QStringLiteral("digest")))) << cam.errorText().toStdString();
    LoginCache logins;
    MjpegPlayer control(nullptr, &logins);
    control.resize(320, 240);
    control.show();
    QSignalSpy asked(&control, &MjpegPlayer::loginRequested);
    Play(control, cam.streamUrl());
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.count() == 1; }, kWaitMs));
    // Cancelling closes the prompt but not the stream: the refusal stays in the text, now with the
    // hint on how to be asked again.
    control.CancelLogin();
    EXPECT_FALSE(control.LoginPromptOpen());
    EXPECT_TRUE(control.StatusText().contains(QStringLiteral("HTTP 401")));
    EXPECT_TRUE(control.StatusText().contains(QStringLiteral("Click here to log in.")));
    // Back-off of 1 s then 2 s: two more refusals, and no new prompt.
    QTest::qWait(3500);
    EXPECT_EQ(asked.count(), 1);
    EXPECT_TRUE(control.StatusText().contains(QStringLiteral("HTTP 401")));

    // Another control logging in lets this one in too.
    MjpegPlayer other(nullptr, &logins);
    // The login comes in the address, not from a prompt. The first control never receives one of
    // its own, so it can only get in through the shared cache.
    Play(other, cam.streamUrl(QStringLiteral("viewer:s3cret")));
    ASSERT_TRUE(WaitFrames(other, 1));
    EXPECT_TRUE(WaitFrames(control, 3));
    EXPECT_EQ(asked.count(), 1);
}

TEST(MediaControl, ClickingAfterCancelAsksAgain) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.start(LoginOptions(QStringLiteral("basic")))) << cam.errorText().toStdString();
    // No cache is passed here: a login must also work for a control that stands alone.
    MjpegPlayer control;
    control.resize(320, 240);
    control.show();
    QSignalSpy asked(&control, &MjpegPlayer::loginRequested);
    Play(control, cam.streamUrl());
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.count() == 1; }, kWaitMs));
    control.CancelLogin();
    // The click is delivered before the call returns, which is why the count is checked at once
    // and without waiting.
    QTest::mouseClick(&control, Qt::LeftButton);
    ASSERT_EQ(asked.count(), 2);
    control.SubmitLogin(QStringLiteral("viewer"), QStringLiteral("s3cret"));
    EXPECT_TRUE(WaitFrames(control, 3));
}

TEST(MediaControl, LoginInTheAddressWorksAndItsPasswordIsNeverShown) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.start(LoginOptions(QStringLiteral("digest")))) << cam.errorText().toStdString();
    MjpegPlayer control;
    QSignalSpy asked(&control, &MjpegPlayer::loginRequested);
    Play(control, cam.streamUrl(QStringLiteral("viewer:s3cret")));
    // The user name stays readable while the password becomes three asterisks, whatever its
    // length.
    EXPECT_EQ(control.StatusText(),
              QStringLiteral("Connecting to http://viewer:***@%1/axis-cgi/mjpg/video.cgi")
                  .arg(cam.address()));
    ASSERT_TRUE(WaitFrames(control, 3));
    EXPECT_EQ(asked.count(), 0);

    // A wrong one in the address: the prompt asks, and no text shows the password.
    MjpegPlayer wrong;
    QSignalSpy wrongAsked(&wrong, &MjpegPlayer::loginRequested);
    Play(wrong, cam.streamUrl(QStringLiteral("viewer:t0psecret")));
    bool leaked = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Looked at on every round, so that a password shown only briefly, say while
            // connecting, is noticed as well.
            leaked |= wrong.StatusText().contains(QStringLiteral("t0psecret"));
            return wrongAsked.count() == 1;
        },
        kWaitMs));
    EXPECT_FALSE(leaked);
    EXPECT_FALSE(wrong.StatusText().contains(QStringLiteral("t0psecret")));
}

TEST(MediaControl, ShowsHttpAndNetworkErrorsAndRetries) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.start(kSmallFast)) << cam.errorText().toStdString();
    const struct {
        QString url;
        QString shows;
    } cases[] = {
        {QStringLiteral("http://%1/no/such/page").arg(cam.address()), QStringLiteral("HTTP 404")},
        {QStringLiteral("http://127.0.0.1:%1/axis-cgi/mjpg/video.cgi").arg(ClosedPort()),
         QStringLiteral("onnect")},
    };
    for (const auto& c : cases) {
        // A control for each address, so the second starts without the first one's text or
        // back-off.
        MjpegPlayer control;
        Play(control, c.url);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return control.StatusText().contains(QStringLiteral("Reconnecting in")); },
            kWaitMs))
            << c.url.toStdString();
        // The cause stands in the same text as the countdown: the first case has to show HTTP 404
        // next to the reconnecting notice.
        EXPECT_TRUE(control.StatusText().contains(c.shows)) << control.StatusText().toStdString();
    }
}

TEST(MediaControl, ClosingNeverWaitsForASilentCamera) {
    SilentPort silent;
    TestcamProcess stalled;
    ASSERT_TRUE(stalled.start(Options({QStringLiteral("--stall-after"), QStringLiteral("2")})))
        << stalled.errorText().toStdString();
    // Two places where a stream can hang: waiting for the first byte of a response, and waiting
    // for more after two frames.
    const QString urls[] = {
        QStringLiteral("http://127.0.0.1:%1/axis-cgi/mjpg/video.cgi").arg(silent.port()),
        stalled.streamUrl(),
    };
    for (const QString& url : urls) {
        auto control = std::make_unique<MjpegPlayer>();
        control->SetStreamUrl(url);
        control->StartStream();
        // Time enough to connect and, at 30 frames a second, to get past the two frames, so the
        // destructor meets a wait in progress.
        QTest::qWait(500);
        QElapsedTimer timer;
        timer.start();
        // Destruction has to interrupt the stream's wait. The limit is loose, to tell a prompt end
        // from sitting out a silent camera without failing on a loaded machine.
        control.reset();
        EXPECT_LT(timer.elapsed(), 5000) << url.toStdString();
    }
}

TEST(MediaControl, AStalledStreamIsDroppedAfterTheTimeOut) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.start(Options({QStringLiteral("--stall-after"), QStringLiteral("3")})))
        << cam.errorText().toStdString();
    ControlState state;
    // The time-out travels as serialized state through the constructor, so the check below also
    // covers writing and reading it back.
    state.setNetworkTimeoutMs(1000);
    MjpegPlayer control(nullptr, nullptr, SerializeControlState(state));
    EXPECT_EQ(control.State().networkTimeoutMs(), 1000);
    Play(control, cam.streamUrl());
    bool sawTimeOut = false;
    // The camera stops after three frames but keeps the connection open, so a fourth can come only
    // if the control gives up on it and connects anew.
    EXPECT_TRUE(WaitFramesNoting(control, 4, QStringLiteral("sent nothing for 1 s"), sawTimeOut))
        << "a second connection after the stall";
    EXPECT_TRUE(sawTimeOut);
}

TEST(MediaControl, ShowsTheFrameFittedWithItsAspectKept) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.start(kSmallFast)) << cam.errorText().toStdString();
    MjpegPlayer control;
    control.resize(320, 240);
    control.show();
    Play(control, cam.streamUrl());
    // The frame count is the stream thread's; the status text goes once the
    // user-interface thread has taken the news that the stream plays.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return control.FramesReceived() >= 3 && control.StatusText().isEmpty(); }, kWaitMs));
    // The smaller ratio decides: for 400x200 it is 200 / 240, giving a width of 267 (266.67
    // rounded) and a left bar of 66, half of the remaining 133 rounded down.
    const struct {
        QSize widget;
        QRect picture; // where the 320 x 240 frame must show
    } cases[] = {
        {{400, 200}, {66, 0, 267, 200}},  // bars left and right
        {{200, 400}, {0, 125, 200, 150}}, // bars above and below
        {{640, 480}, {0, 0, 640, 480}},   // enlarged
        {{160, 120}, {0, 0, 160, 120}},   // exactly the decoder's half scale
    };
    // Both kinds of scaling must put the picture in the same place.
    for (const bool smooth : {true, false}) {
        control.SetSmoothScaling(smooth);
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1x%2 smooth %3")
                             .arg(c.widget.width())
                             .arg(c.widget.height())
                             .arg(smooth)
                             .toStdString());
            control.resize(c.widget);
            // Grabbing paints the control at its new size straight away, so no wait for a paint
            // event is needed.
            const QImage shot = control.grab().toImage();
            ASSERT_EQ(shot.size(), c.widget);
            for (const auto& patch : qb::testcam::kColorPatches) {
                const auto [fx, fy] = qb::testcam::RegionCentre(patch.area, 320, 240);
                // Maps the middle of a source pixel, hence 2 * fx + 1 over 640 instead of fx over
                // 320. In the first case column 120 lands on 66 + 241 * 267 / 640 = 166.
                const QPoint at(c.picture.x() + (2 * fx + 1) * c.picture.width() / 640,
                                c.picture.y() + (2 * fy + 1) * c.picture.height() / 480);
                const QColor seen = shot.pixelColor(at);
                EXPECT_TRUE(Near({seen.red(), seen.green(), seen.blue()}, patch.color))
                    << patch.name << " patch reads " << seen.red() << "," << seen.green() << ","
                    << seen.blue();
            }
            // The red patch starts where it should: 3 pixels either side of
            // its top-left corner lie outside and inside it.
            const auto& red = qb::testcam::kColorPatches[0];
            // The patch's area is given in fractions of the picture, so it scales with the picture
            // and not with the widget. The margin of 3 pixels allows for rounding and for edges
            // blurred by smoothing.
            const QPoint corner(c.picture.x() + qRound(red.area.x0 * c.picture.width()),
                                c.picture.y() + qRound(red.area.y0 * c.picture.height()));
            const auto isRed = [&](QPoint at) {
                const QColor seen = shot.pixelColor(at);
                return Near({seen.red(), seen.green(), seen.blue()}, red.color);
            };
            EXPECT_TRUE(isRed(corner + QPoint(3, 3)));
            EXPECT_FALSE(isRed(corner + QPoint(-3, 3)));
            EXPECT_FALSE(isRed(corner + QPoint(3, -3)));
            // The bars beside the picture are black.
            QRegion bars(QRect(QPoint(), c.widget));
            // What remains is the bars: 66 and 67 pixels wide in the first case, and nothing when
            // the picture fills the widget, so the loop is then skipped.
            bars -= c.picture;
            for (const QRect& bar : bars)
                EXPECT_EQ(shot.pixelColor(bar.center()), QColor(Qt::black));
        }
    }
}

TEST(MediaControl, ShowsAJpegOfRgbComponents) {
    // Such a JPEG has no luma and chroma planes: it is shown from its pixels.
    const auto jpeg = qb::test::MarkedRgb(qb::test::EncodeTestJpeg({320, 240}, TJSAMP_444));
    // The expected colour comes from decoding the same bytes directly, so the test need not assume
    // how the relabelled components look.
    JpegDecoder decoder;
    std::vector<std::uint8_t> pixels(320 * 240 * 4);
    ASSERT_TRUE(decoder.decodeBgrx(jpeg.data(), jpeg.size(), {320, 240}, pixels.data(), 320 * 4));
    const std::uint8_t* want = pixels.data() + (160 * 320 + 120) * 4; // inside the patch
    // Outlives the control, which is declared after it and so goes first, ending its requests
    // before the server stops.
    OneImageServer camera(jpeg);
    MjpegPlayer control;
    control.resize(320, 240);
    control.show();
    Play(control, camera.url());
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.DisplayDecodes() > 0; }, kWaitMs));
    // The control has the size of the image, so widget and image coordinates agree: this is the
    // pixel that `want` points at.
    const QColor seen = control.grab().toImage().pixelColor(120, 160);
    EXPECT_TRUE(Near({seen.red(), seen.green(), seen.blue()}, {want[2], want[1], want[0]}))
        << seen.red() << "," << seen.green() << "," << seen.blue();
}

TEST(MediaControl, AHiddenControlDecodesNothingForDisplay) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.start(kSmallFast)) << cam.errorText().toStdString();
    MjpegPlayer control;
    control.resize(320, 240);
    Play(control, cam.streamUrl());
    ASSERT_TRUE(WaitFrames(control, 10));
    // Gives the event loop time to run any painting that might be pending, so the zero below means
    // more than not yet.
    QTest::qWait(100);
    EXPECT_EQ(control.DisplayDecodes(), 0u);
    QByteArray data;
    std::int32_t count = 0;
    EXPECT_TRUE(control.GrabFrame(1, data, count)) << "grabbing works while hidden";

    control.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.DisplayDecodes() > 0; }, kWaitMs));
    control.hide();
    // Lets painting still queued from the visible period finish before the baseline is taken;
    // otherwise a late decode would be blamed on the hidden control.
    QCoreApplication::processEvents();
    const auto decodes = control.DisplayDecodes();
    const auto frames = control.FramesReceived();
    ASSERT_TRUE(WaitFrames(control, frames + 10));
    EXPECT_EQ(control.DisplayDecodes(), decodes);
}

TEST(MediaControl, AnUnseenControlTicksForTheScheduleButNotForEveryFrame) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.start(kSmallFast)) << cam.errorText().toStdString();
    MjpegPlayer control;
    control.resize(320, 240);
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> ticks;
    QObject::connect(&control, &MjpegPlayer::StreamTick, [&] { ticks.push_back(clock.elapsed()); });
    Play(control, cam.streamUrl());
    ASSERT_TRUE(WaitFrames(control, 3));
    EXPECT_FALSE(control.PictureSeen());

    // Hidden: a capture schedule counted in seconds still gets a tick every
    // second, but the user-interface thread is not woken for every frame.
    ticks.clear();
    const qint64 start = clock.elapsed();
    const auto frames0 = control.FramesReceived();
    QTest::qWait(2000);
    const auto frames = control.FramesReceived() - frames0;
    ASSERT_GE(frames, 20u);
    // Two seconds bring about 60 frames and so allow 15 ticks; the minimum of 20 frames still
    // allows 5, more than one tick a second needs.
    EXPECT_LE(ticks.size(), frames / 4);
    // Gaps are measured from the start of the period to the first tick, between ticks, and from
    // the last tick to now, so a silence at either end fails too.
    qint64 last = start;
    for (const qint64 at : ticks) {
        EXPECT_LE(at - last, 1000);
        last = at;
    }
    EXPECT_LE(clock.elapsed() - last, 1000);
    EXPECT_EQ(control.DisplayDecodes(), 0u);

    // Shown: the newest frame at once, and a tick for each frame again.
    control.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.PictureSeen(); }, kWaitMs));
    // A much shorter limit than elsewhere: the picture must come from the stream at hand, without
    // a long blank spell after showing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.DisplayDecodes() > 0; }, 500));
    ticks.clear();
    const auto shownFrom = control.FramesReceived();
    ASSERT_TRUE(WaitFrames(control, shownFrom + 15));
    QCoreApplication::processEvents();
    // Fewer than the 15 frames, since frames that arrive close together may share a tick.
    EXPECT_GT(ticks.size(), 10u);

    control.hide();
    // Must hold right after hiding, before the event loop has run.
    EXPECT_FALSE(control.PictureSeen());
}
