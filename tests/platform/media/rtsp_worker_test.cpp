// The RTSP worker against real RTSP servers on loopback: GStreamer's (an
// H.264 or H.265 test pattern, with a login) and crafted ones
// (tests/support/rtsp_camera.py).
#include "platform/media/rtsp_receiver.h"
#include "platform/media/rtsp_worker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include <QThread>

#include <gtest/gtest.h>

#include "platform/media/frame_limit.h"
#include "tests/support/log_capture.h"
#include "tests/support/rtsp_camera_process.h"
#include "tests/support/wait_until.h"

using namespace qb::media;
using qb::test::LogCapture;
using qb::test::RtspCameraProcess;
using qb::test::WaitUntil;

namespace {

constexpr int kWaitMs = 15000;

// A worker with the login a test gives it, counting what it is told.
class Player {
public:
    explicit Player(const QString& url, std::optional<Login> login = std::nullopt,
                    int timeoutMs = 5000, DecodeMode mode = DecodeMode::EveryPicture) {
        {
            std::lock_guard lock(mutex_);
            login_ = std::move(login);
        }
        StreamConfig config;
        config.url = url.toStdString();
        config.timeoutMs = timeoutMs;
        StreamCallbacks callbacks;
        callbacks.login = [this] {
            std::lock_guard lock(mutex_);
            return login_ ? AttemptLogin{*login_, LoginSource::Prompt} : AttemptLogin{};
        };
        callbacks.frameArrived = [this] { ++arrived; };
        callbacks.statusChanged = [this] { ++statusChanges; };
        worker = std::make_unique<RtspWorker>(std::move(config), std::move(callbacks), mode);
    }
    void SetLogin(Login login) {
        std::lock_guard lock(mutex_);
        login_ = std::move(login);
    }
    bool WaitFor(const std::function<bool(const StreamStatus&)>& condition, int ms = kWaitMs) {
        return WaitUntil([&] { return condition(worker->Status()); }, ms);
    }

    std::atomic<int> arrived{0};
    std::atomic<int> statusChanges{0};
    std::unique_ptr<RtspWorker> worker; // last: stopped before the counters go

private:
    std::mutex mutex_;
    std::optional<Login> login_;
};

bool Playing(const StreamStatus& s) {
    return s.phase == StreamStatus::Phase::Playing;
}

} // namespace

namespace {

// Plays the camera's pattern and checks the planes it gives: 180 rows are no
// whole number of macroblocks, so the stream's size is cropped.
void ExpectPlanesOf(const QStringList& options) {
    RtspCameraProcess camera;
    ASSERT_TRUE(camera.Start(QStringList{"serve", "--size", "320x180"} + options))
        << camera.ErrorText().toStdString();
    LogCapture log;
    Player player(camera.Url());
    ASSERT_TRUE(WaitUntil([&] { return player.worker->NewestFrame() != nullptr; }, kWaitMs))
        << player.worker->Status().error.toStdString();
    EXPECT_TRUE(Playing(player.worker->Status()));
    EXPECT_GT(player.arrived.load(), 0);
    const auto frame = player.worker->NewestFrame();
    const YcbcrPlanes& p = frame->planes;
    EXPECT_EQ(p.size, (PixelSize{320, 180}));
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.planeSize[0], (PixelSize{320, 180}));
    EXPECT_EQ(p.planeSize[1], (PixelSize{160, 90}));
    EXPECT_EQ(p.planeSize[2], (PixelSize{160, 90}));
    // The encoder's limited range is stretched to JFIF's full range: the
    // white ball reaches full white.
    const auto brightest = *std::max_element(p.data[0], p.data[0] + p.stride[0] * p.size.height);
    EXPECT_GE(brightest, 250);
    EXPECT_EQ(log.Matching("quillbeam.media", ": playing").size(), 1);
    EXPECT_EQ(player.worker->PicturesSkipped(), 0u);
}

} // namespace

TEST(RtspWorker, PlaysH264AsFullRangePlanes) {
    ExpectPlanesOf({});
}

TEST(RtspWorker, PlaysH264OfAnotherChromaLayoutThroughTheScaler) {
    ExpectPlanesOf({"--format", "Y42B", "--profile", "high-4:2:2"});
}

TEST(RtspWorker, PlaysH265AsFullRangePlanes) {
    if (!RtspCameraProcess::HasEncoder(QStringLiteral("x265enc")))
        GTEST_SKIP() << "no x265enc in this system's GStreamer";
    ExpectPlanesOf({"--codec", "h265"});
    ExpectPlanesOf({"--codec", "h265", "--format", "I420_10LE"});
}

TEST(RtspWorker, LogsInWithBasicAndDigestAndTellsARefusedLoginAs401) {
    // A password with the characters that need encoding in an address.
    const QString password = QStringLiteral("s3cr@t:/x%");
    for (const char* scheme : {"basic", "digest"}) {
        SCOPED_TRACE(scheme);
        RtspCameraProcess camera;
        ASSERT_TRUE(
            camera.Start({"serve", "--user", "viewer", "--password", password, "--auth", scheme}))
            << camera.ErrorText().toStdString();
        LogCapture log;
        // No login, then a wrong one: both refused with the camera's 401.
        for (const std::optional<Login>& wrong :
             {std::optional<Login>(), std::optional<Login>(Login{"viewer", "nope"})}) {
            Player refused(camera.Url(), wrong);
            ASSERT_TRUE(refused.WaitFor([](const StreamStatus& s) { return s.httpStatus == 401; }))
                << refused.worker->Status().error.toStdString();
            EXPECT_EQ(refused.worker->Status().error, "RTSP 401 Unauthorized");
            EXPECT_EQ(refused.worker->Status().phase, StreamStatus::Phase::Waiting);
        }
        // The right one, given while waiting: the next attempt plays.
        Player player(camera.Url(), Login{"viewer", "wrong"});
        ASSERT_TRUE(player.WaitFor([](const StreamStatus& s) { return s.httpStatus == 401; }));
        player.SetLogin(Login{"viewer", password});
        player.worker->RetryNow();
        ASSERT_TRUE(player.WaitFor(Playing)) << player.worker->Status().error.toStdString();
        EXPECT_EQ(player.worker->Status().login.login.user, "viewer");
        ASSERT_TRUE(WaitUntil([&] { return player.worker->NewestFrame() != nullptr; }, kWaitMs));
        EXPECT_FALSE(log.All().contains(password)) << log.All().toStdString();
        EXPECT_FALSE(log.All().contains(QStringLiteral("s3cr"))) << log.All().toStdString();
    }
}

TEST(RtspWorker, ASessionDroppedMidStreamIsPlayedAgain) {
    RtspCameraProcess camera;
    ASSERT_TRUE(camera.Start({"serve", "--drop-every", "2"})) << camera.ErrorText().toStdString();
    LogCapture log;
    Player player(camera.Url());
    ASSERT_TRUE(player.WaitFor([](const StreamStatus& s) { return s.attempt >= 3 && Playing(s); }))
        << player.worker->Status().error.toStdString();
    const std::uint64_t before = player.worker->FramesReceived();
    EXPECT_TRUE(WaitUntil([&] { return player.worker->FramesReceived() > before + 10; }, kWaitMs));
    EXPECT_GE(log.Matching("quillbeam.media", ": reconnected").size(), 1);
    // Back at once after each drop: the back-off starts again at 1 s.
    EXPECT_TRUE(log.Matching("quillbeam.media", "Reconnecting in 2 s").isEmpty())
        << log.All().toStdString();
}

TEST(RtspWorker, ACameraThatNeverAnswersDescribeIsBoundedByTheTimeOut) {
    RtspCameraProcess camera;
    ASSERT_TRUE(camera.Start({"silent"})) << camera.ErrorText().toStdString();
    LogCapture log;
    auto player = std::make_unique<Player>(camera.Url(), std::nullopt, 1500);
    ASSERT_TRUE(player->WaitFor(
        [](const StreamStatus& s) { return s.phase == StreamStatus::Phase::Waiting; }));
    EXPECT_EQ(player->worker->Status().error, "The camera sent nothing for 2 s.");
    // A stop in the middle of the next wait for an answer is prompt.
    ASSERT_TRUE(player->WaitFor([](const StreamStatus& s) { return s.attempt >= 2; }));
    const auto start = std::chrono::steady_clock::now();
    player.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

TEST(RtspWorker, APictureAnnouncedTooLargeIsRefusedBeforeDecodingAndToldOnce) {
    const struct {
        const char* claims;
        bool inBand;
        const char* shows;
    } cases[] = {
        {"16384x16384", false, "16384 x 16384 pixels"}, // in the description
        {"8192x8192", false, "8192 x 8192 pixels"},     // one the decoder would take
        {"8192x8192", true, "8192 x 8192 pixels"},      // in the stream only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.claims) + (c.inBand ? " in band" : ""));
        RtspCameraProcess camera;
        QStringList arguments{"crafted", "--claims", c.claims};
        if (c.inBand)
            arguments << "--in-band";
        ASSERT_TRUE(camera.Start(arguments)) << camera.ErrorText().toStdString();
        LogCapture log;
        Player player(camera.Url(), std::nullopt, 3000);
        // Refused at every attempt, logged once.
        ASSERT_TRUE(player.WaitFor([](const StreamStatus& s) {
            return s.attempt >= 2 && s.phase == StreamStatus::Phase::Waiting;
        })) << player.worker->Status().error.toStdString();
        EXPECT_TRUE(player.worker->Status().error.contains(QLatin1String(c.shows)))
            << player.worker->Status().error.toStdString();
        EXPECT_EQ(player.worker->PicturesDecoded(), 0u);
        EXPECT_EQ(player.worker->NewestFrame(), nullptr);
        EXPECT_EQ(log.Matching("quillbeam.media", QLatin1String(c.shows)).size(), 1)
            << log.All().toStdString();
    }
}

TEST(RtspWorker, PicturesThatDoNotDecodeAreSkippedCountedAndLogged) {
    RtspCameraProcess camera;
    ASSERT_TRUE(camera.Start({"crafted", "--claims", "320x240"}))
        << camera.ErrorText().toStdString();
    LogCapture log;
    Player player(camera.Url(), std::nullopt, 30000);
    ASSERT_TRUE(WaitUntil([&] { return player.worker->PicturesSkipped() >= 20; }, kWaitMs));
    EXPECT_TRUE(Playing(player.worker->Status()));
    EXPECT_EQ(player.worker->NewestFrame(), nullptr);
    EXPECT_EQ(log.Matching("quillbeam.media", "did not decode").size(), 1)
        << log.All().toStdString();
}

TEST(RtspWorker, UnwatchedItDecodesOnlyThePictureAskedFor) {
    RtspCameraProcess camera;
    // A keyframe every 50 pictures (2 s): a request decodes at most that many.
    ASSERT_TRUE(camera.Start({"serve", "--gop", "50"})) << camera.ErrorText().toStdString();
    Player player(camera.Url(), std::nullopt, 5000, DecodeMode::OnRequest);
    ASSERT_TRUE(WaitUntil([&] { return player.worker->FramesReceived() >= 60; }, kWaitMs));
    EXPECT_EQ(player.worker->PicturesDecoded(), 0u);
    EXPECT_EQ(player.worker->NewestFrame(), nullptr);
    // Still told of every picture: the clock of the camera's schedule.
    EXPECT_GE(player.arrived.load(), 60);

    for (int round = 0; round < 3; ++round) {
        const std::uint64_t received = player.worker->FramesReceived();
        const std::uint64_t decodedBefore = player.worker->PicturesDecoded();
        const auto picture = player.worker->CurrentPicture(std::chrono::seconds(5));
        ASSERT_NE(picture, nullptr);
        // The picture of the moment (or the next one), not the last keyframe.
        EXPECT_GE(picture->sequence, received);
        EXPECT_LE(picture->sequence, player.worker->FramesReceived());
        EXPECT_LE(player.worker->PicturesDecoded() - decodedBefore, 52u);
        EXPECT_EQ(picture->planes.size, (PixelSize{320, 240}));
        QThread::msleep(300);
    }
    // Watched again: every picture, from the one current now.
    player.worker->SetDecodeMode(DecodeMode::EveryPicture);
    const std::uint64_t decoded = player.worker->PicturesDecoded();
    EXPECT_TRUE(
        WaitUntil([&] { return player.worker->PicturesDecoded() >= decoded + 25; }, kWaitMs));
    const auto newest = player.worker->NewestFrame();
    EXPECT_GE(newest->sequence + 2, player.worker->FramesReceived());
}

TEST(RtspWorker, TheCamerasRefusalsAreTold) {
    RtspCameraProcess camera;
    ASSERT_TRUE(camera.Start({"serve"})) << camera.ErrorText().toStdString();
    Player missing(camera.Url(QStringLiteral("/nothing-here")));
    ASSERT_TRUE(missing.WaitFor(
        [](const StreamStatus& s) { return s.phase == StreamStatus::Phase::Waiting; }));
    EXPECT_EQ(missing.worker->Status().httpStatus, 404);
    EXPECT_EQ(missing.worker->Status().error, "RTSP 404 Not Found");

    camera.Stop(); // its port is closed now
    Player refused(QStringLiteral("rtsp://127.0.0.1:%1/live").arg(1));
    ASSERT_TRUE(refused.WaitFor(
        [](const StreamStatus& s) { return s.phase == StreamStatus::Phase::Waiting; }));
    EXPECT_EQ(refused.worker->Status().error, "Connection refused.");
    EXPECT_EQ(refused.worker->Status().retryInSeconds, 1);
}

TEST(RtspReceiver, APictureNobodyHoldsAnyMoreTakesALaterOne) {
    RtspCameraProcess camera;
    ASSERT_TRUE(camera.Start({"serve"})) << camera.ErrorText().toStdString();
    StreamConfig config;
    config.url = camera.Url().toStdString();
    RtspReceiver receiver(std::move(config), {});
    std::weak_ptr<const PlanarFrame> shown;
    std::uint64_t shownSequence = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto frame = receiver.NewestFrame();
            if (!frame)
                return false;
            shown = frame->decoded;
            shownSequence = frame->sequence;
            return true;
        },
        kWaitMs));
    // Once read and let go, the picture's buffer is the worker's to fill again.
    EXPECT_TRUE(WaitUntil(
        [&] {
            // Compared by owner, so that the test itself never holds the
            // picture it waits for.
            const auto frame = receiver.NewestFrame();
            return frame && frame->sequence > shownSequence &&
                   !shown.owner_before(frame->decoded) && !frame->decoded.owner_before(shown);
        },
        kWaitMs));
}
