// A camera's frame source against the simulated camera over loopback, with no window.
#include <chrono>
#include <memory>
#include <thread>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include "platform/media/frame_source.h"
#include "tests/platform/media/media_peers.h"
#include "tests/support/testcam_process.h"
#include "tools/testcam/test_pattern.h"

using namespace qb::media;
using namespace qb::test;

namespace {

// The count is the source's total, not the number still to come; for more frames, pass
// FramesReceived() plus the number wanted. The wait runs the event loop, so queued signals are
// delivered meanwhile.
bool WaitFrames(const FrameSource& source, std::uint64_t count, int ms = kWaitMs) {
    return QTest::qWaitFor([&] { return source.FramesReceived() >= count; }, ms);
}

QString Notice(const FrameSource& source) {
    return NoticeText(source, false);
}

// Waits for `count` frames, noting whether the notice said `text` meanwhile.
bool WaitFramesNoting(const FrameSource& source, std::uint64_t count, const QString& text,
                      bool& seen) {
    return QTest::qWaitFor(
        [&] {
            // The notice passes quickly, so each sighting is kept. It is read before the count is
            // checked, so the pass that ends the wait is included.
            seen |= Notice(source).contains(text);
            return source.FramesReceived() >= count;
        },
        kWaitMs);
}

} // namespace

TEST(FrameSource, FramesArriveAndAreSignalledOnTheUiThread) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.Start(kSmallFast)) << cam.ErrorText().toStdString();
    FrameSource source(cam.StreamUrl());
    // An unseen source signals less often than frames arrive, so tests that count signals mark the
    // picture as seen first.
    source.SetPictureSeen(true);
    int ticks = 0;
    bool offThread = false;
    QObject::connect(&source, &FrameSource::frameArrived, [&] {
        ++ticks;
        // The connection names no receiver object, so the lambda runs in whichever thread emits
        // the signal; an emission from a worker thread would be caught here.
        offThread |= QThread::currentThread() != source.thread();
    });
    EXPECT_EQ(source.NewestFrame(), nullptr) << "nothing before it starts";
    source.Start();
    // No events have run since Start, so this is the very first notice. Once frames arrive it must
    // be empty again.
    EXPECT_TRUE(Notice(source).startsWith(QStringLiteral("Connecting to http://127.0.0.1")))
        << Notice(source).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 5; }, kWaitMs));
    EXPECT_FALSE(offThread);
    EXPECT_TRUE(Notice(source).isEmpty()) << Notice(source).toStdString();
}

TEST(FrameSource, TheNewestFrameIsThePictureAsTheCameraSentIt) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.Start(kSmallFast)) << cam.ErrorText().toStdString();
    FrameSource source(cam.StreamUrl());
    source.Start();
    ASSERT_TRUE(WaitFrames(source, 2));
    const auto frame = source.NewestFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->size, (PixelSize{320, 240}));
    const Picture picture(*frame);
    ASSERT_TRUE(picture.Ok());
    // The patches are looked up by region for a 320x240 picture and compared with Near, as JPEG
    // does not keep colours exactly.
    for (const auto& patch : qb::testcam::kColorPatches) {
        const Pixel p = picture.at(qb::testcam::RegionCentre(patch.area, 320, 240));
        EXPECT_TRUE(Near(p, patch.color))
            << patch.name << " patch reads " << p.r << "," << p.g << "," << p.b;
    }
    // The number is read from the picture's own pixels, so it tells which camera frame this is,
    // independently of the source's counter.
    const int first = picture.FrameNumber(240);
    EXPECT_GE(first, 1);

    // Counted from the present total, so at least three newer frames have come in; a source that
    // kept handing out an old picture would fail the comparison.
    ASSERT_TRUE(WaitFrames(source, source.FramesReceived() + 3));
    EXPECT_GT(Picture(*source.NewestFrame()).FrameNumber(240), first)
        << "the newest frame is handed out";
    source.Stop();
    EXPECT_EQ(source.NewestFrame(), nullptr) << "a stopped source has none";
}

TEST(FrameSource, SignalsAreCoalescedWhenTheUiIsSlow) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.Start(kSmallFast)) << cam.ErrorText().toStdString();
    FrameSource source(cam.StreamUrl());
    source.SetPictureSeen(true);
    int ticks = 0;
    QObject::connect(&source, &FrameSource::frameArrived, [&] { ++ticks; });
    source.Start();
    ASSERT_TRUE(WaitFrames(source, 2));
    // Delivers the signals already queued, so that the count restarted below covers the busy time
    // only.
    QCoreApplication::processEvents();
    const auto before = source.FramesReceived();
    ticks = 0;
    // A plain sleep, unlike QTest::qWait, runs no event loop: signals can only queue up while
    // frames go on arriving.
    std::this_thread::sleep_for(std::chrono::milliseconds(600)); // a busy user interface
    const auto during = source.FramesReceived() - before;
    QCoreApplication::processEvents();
    // Without enough frames during the sleep, the small number of signals would prove nothing. Two
    // are allowed rather than one, since a signal may already be on its way when the count
    // restarts.
    EXPECT_GE(during, 5u);
    EXPECT_LE(ticks, 2) << during << " frames arrived while the UI was busy";
}

TEST(FrameSource, UnseenItSignalsForTheScheduleButNotForEveryFrame) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.Start(kSmallFast)) << cam.ErrorText().toStdString();
    FrameSource source(cam.StreamUrl());
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> ticks;
    QObject::connect(&source, &FrameSource::frameArrived,
                     [&] { ticks.push_back(clock.elapsed()); });
    source.Start();
    // Gets past connecting, so the measured time below holds steady streaming only.
    ASSERT_TRUE(WaitFrames(source, 3));

    // A capture schedule counted in seconds still gets a signal every second,
    // but the user-interface thread is not woken for every frame.
    ticks.clear();
    // The start stands in for a signal before the first one, so the gap up to the first real
    // signal is measured too.
    const qint64 start = clock.elapsed();
    const auto frames0 = source.FramesReceived();
    QTest::qWait(2000);
    const auto frames = source.FramesReceived() - frames0;
    // With at least 20 frames in the two seconds, the next check has room to tell the two rates
    // apart: 20 frames allow at most 5 signals.
    ASSERT_GE(frames, 20u);
    EXPECT_LE(ticks.size(), frames / 4);
    qint64 last = start;
    for (const qint64 at : ticks) {
        EXPECT_LE(at - last, 1000);
        last = at;
    }
    // The time after the last signal is a gap as well; without this check, signals that stopped
    // halfway would pass.
    EXPECT_LE(clock.elapsed() - last, 1000);

    // Seen: a signal for each frame again.
    source.SetPictureSeen(true);
    // Cleared after the switch, so signals from the unseen time are not counted.
    ticks.clear();
    const auto seenFrom = source.FramesReceived();
    ASSERT_TRUE(WaitFrames(source, seenFrom + 15));
    QCoreApplication::processEvents();
    // Fewer than the 15 frames awaited, as signals may be merged when several frames arrive before
    // the event loop runs.
    EXPECT_GT(ticks.size(), 10u);
}

TEST(FrameSource, ReconnectsAfterTheCameraDropsTheStream) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.Start(Options({QStringLiteral("--drop-after"), QStringLiteral("4")})))
        << cam.ErrorText().toStdString();
    FrameSource source(cam.StreamUrl());
    source.Start();
    bool sawReconnecting = false;
    // The total runs on across connections. With a drop after four frames, ten frames need at
    // least three connections, so the source must reconnect more than once.
    ASSERT_TRUE(
        WaitFramesNoting(source, 10, QStringLiteral("Reconnecting in 1 s"), sawReconnecting));
    EXPECT_TRUE(sawReconnecting);
}

TEST(FrameSource, ImperfectStreamsStillGiveFrames) {
    const QStringList faults[] = {
        {QStringLiteral("--no-content-length")},
        {QStringLiteral("--junk-between-parts")},
        {QStringLiteral("--no-content-length"), QStringLiteral("--junk-between-parts")},
        {QStringLiteral("--bad-jpeg-every"), QStringLiteral("2")},
        {QStringLiteral("--bad-jpeg-every"), QStringLiteral("3"),
         QStringLiteral("--no-content-length")},
    };
    // Each fault gets a fresh camera and source, so no state carries over from one to the next.
    for (const QStringList& fault : faults) {
        SCOPED_TRACE(fault.join(u' ').toStdString());
        TestcamProcess cam;
        ASSERT_TRUE(cam.Start(Options(fault))) << cam.ErrorText().toStdString();
        FrameSource source(cam.StreamUrl());
        source.SetPictureSeen(true);
        int decoded = 0;
        int failed = 0;
        QObject::connect(&source, &FrameSource::frameArrived, [&] {
            const auto frame = source.NewestFrame();
            ++decoded;
            // Each signal must find a whole picture: the frame exists, it can be read, and its
            // first patch has the right colour. A damaged JPEG must therefore be skipped, not
            // signalled or handed out.
            if (!frame || !Picture(*frame).Ok() ||
                !Near(Picture(*frame).at(
                          qb::testcam::RegionCentre(qb::testcam::kColorPatches[0].area, 320, 240)),
                      qb::testcam::kColorPatches[0].color))
                ++failed;
        });
        source.Start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return decoded >= 6; }, kWaitMs));
        EXPECT_EQ(failed, 0) << "of " << decoded << " frames";
        // Faults inside a running stream are not connection errors, so nothing is shown to the
        // user.
        EXPECT_TRUE(Notice(source).isEmpty()) << Notice(source).toStdString();
    }
}

TEST(FrameSource, ASingleImageAddressCountsEachImageAsAFrame) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.Start(kSmallFast)) << cam.ErrorText().toStdString();
    FrameSource source(cam.ImageUrl());
    // Unseen, a single-picture source fetches one picture and then waits for a request, so the
    // second frame would not come.
    source.SetPictureSeen(true);
    source.Start();
    EXPECT_TRUE(WaitFrames(source, 2));
    ASSERT_NE(source.NewestFrame(), nullptr);
    EXPECT_TRUE(Picture(*source.NewestFrame()).Ok());
}

TEST(FrameSource, AsksForALoginWithDigestAndBasicAndSharesOneThatWorks) {
    for (const char* scheme : {"digest", "basic"}) {
        SCOPED_TRACE(scheme);
        TestcamProcess cam;
        ASSERT_TRUE(cam.Start(LoginOptions(QString::fromLatin1(scheme))))
            << cam.ErrorText().toStdString();
        // The sources hold a pointer to this cache. Declared before them, it is destroyed after
        // them.
        LoginCache logins;
        FrameSource source(cam.StreamUrl(), &logins);
        QSignalSpy asked(&source, &FrameSource::loginNeeded);
        source.Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked.count() == 1; }, kWaitMs));
        // The signal carries the camera's address, the same key under which the cache is searched
        // below.
        EXPECT_EQ(asked.at(0).at(0).toString(), cam.Address());
        EXPECT_TRUE(source.LoginNeeded());
        EXPECT_TRUE(Notice(source).contains(QStringLiteral("HTTP 401")))
            << Notice(source).toStdString();

        // A wrong password asks again.
        source.SubmitLogin(Login{QStringLiteral("viewer"), QStringLiteral("wrong")});
        // The second question shows that the wrong login was tried and refused. Only a login that
        // worked may enter the cache, but the user name is kept to suggest again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked.count() == 2; }, kWaitMs));
        EXPECT_FALSE(logins.Find(cam.Address()).has_value());
        EXPECT_EQ(source.SuggestedUser(), QStringLiteral("viewer"));

        source.SubmitLogin(Login{QStringLiteral("viewer"), QStringLiteral("s3cret")});
        ASSERT_TRUE(WaitFrames(source, 3));
        EXPECT_FALSE(source.LoginNeeded());
        // Looked up after frames have arrived, since it is a successful connection that proves the
        // login.
        const auto kept = logins.Find(cam.Address());
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->user, QStringLiteral("viewer"));

        // A second source of the same camera uses the login without asking.
        FrameSource second(cam.StreamUrl(), &logins);
        // The spy is attached before Start, so even a question asked at the first refusal would be
        // counted.
        QSignalSpy secondAsked(&second, &FrameSource::loginNeeded);
        second.Start();
        EXPECT_TRUE(WaitFrames(second, 3));
        EXPECT_EQ(secondAsked.count(), 0);
    }
}

TEST(FrameSource, ALoginFromAnotherSourceOfTheCameraEndsTheQuestion) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.Start(LoginOptions(QStringLiteral("digest")))) << cam.ErrorText().toStdString();
    LoginCache logins;
    FrameSource source(cam.StreamUrl(), &logins);
    QSignalSpy asked(&source, &FrameSource::loginNeeded);
    QSignalSpy found(&source, &FrameSource::loginFound);
    source.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.count() == 1; }, kWaitMs));
    // Nobody answers: it keeps trying with back-off, asking at each refusal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.count() == 2; }, kWaitMs));
    EXPECT_EQ(found.count(), 0);

    // This source has its login in the address, so it never needs to ask. Once it works, the login
    // reaches the first source through the shared cache.
    FrameSource other(cam.StreamUrl(QStringLiteral("viewer:s3cret")), &logins);
    other.Start();
    ASSERT_TRUE(WaitFrames(other, 1));
    EXPECT_TRUE(WaitFrames(source, 3));
    // The login is announced once, although the source was refused at least twice before; whoever
    // shows the question can close it on this signal.
    EXPECT_EQ(found.count(), 1);
    EXPECT_FALSE(source.LoginNeeded());
}

TEST(FrameSource, ALoginInTheAddressWorksAndItsPasswordIsNeverShown) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.Start(LoginOptions(QStringLiteral("digest")))) << cam.ErrorText().toStdString();
    FrameSource source(cam.StreamUrl(QStringLiteral("viewer:s3cret")));
    QSignalSpy asked(&source, &FrameSource::loginNeeded);
    source.Start();
    // Read right after Start, before any events run: the password must already be masked in the
    // first notice, while the user name stays visible.
    EXPECT_EQ(Notice(source),
              QStringLiteral("Connecting to http://viewer:***@%1/axis-cgi/mjpg/video.cgi")
                  .arg(cam.Address()));
    ASSERT_TRUE(WaitFrames(source, 3));
    EXPECT_EQ(asked.count(), 0);

    // A wrong one in the address: the user is asked, and no text shows the password.
    FrameSource wrong(cam.StreamUrl(QStringLiteral("viewer:t0psecret")));
    QSignalSpy wrongAsked(&wrong, &FrameSource::loginNeeded);
    wrong.Start();
    bool leaked = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Checked at every poll, so notices that appear only briefly while connecting are
            // covered too.
            leaked |= Notice(wrong).contains(QStringLiteral("t0psecret"));
            return wrongAsked.count() == 1;
        },
        kWaitMs));
    EXPECT_FALSE(leaked);
    // The notice that follows the refusal is checked once more, as it stays on view while the user
    // is asked.
    EXPECT_FALSE(Notice(wrong).contains(QStringLiteral("t0psecret")));
}

TEST(FrameSource, TellsHttpAndNetworkErrorsAndRetries) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.Start(kSmallFast)) << cam.ErrorText().toStdString();
    const struct {
        QString url;
        QString shows;
    } cases[] = {
        {QStringLiteral("http://%1/no/such/page").arg(cam.Address()), QStringLiteral("HTTP 404")},
        {QStringLiteral("http://127.0.0.1:%1/axis-cgi/mjpg/video.cgi").arg(ClosedPort()),
         QStringLiteral("onnect")},
    };
    for (const auto& c : cases) {
        FrameSource source(c.url);
        source.Start();
        // An HTTP error and a refused connection must both lead to another attempt. Waiting for
        // this text skips the first notice, which does not yet tell of an error.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return Notice(source).contains(QStringLiteral("Reconnecting in")); }, kWaitMs))
            << c.url.toStdString();
        EXPECT_TRUE(Notice(source).contains(c.shows)) << Notice(source).toStdString();
    }
}

TEST(FrameSource, StoppingNeverWaitsForASilentCamera) {
    SilentPort silent;
    TestcamProcess stalled;
    ASSERT_TRUE(stalled.Start(Options({QStringLiteral("--stall-after"), QStringLiteral("2")})))
        << stalled.ErrorText().toStdString();
    const QString urls[] = {
        QStringLiteral("http://127.0.0.1:%1/axis-cgi/mjpg/video.cgi").arg(silent.Port()),
        stalled.StreamUrl(),
    };
    for (const QString& url : urls) {
        auto source = std::make_unique<FrameSource>(url);
        source->Start();
        // Gives the source time to connect and settle into waiting for data, the state in which
        // stopping could block.
        QTest::qWait(500);
        QElapsedTimer timer;
        timer.start();
        // Destroying a running source without calling Stop must end its work as well. The timer
        // starts just before, so it measures this alone.
        source.reset();
        // The limit lies well below the 15000 ms default network time-out, so a destructor that
        // sat the time-out out would fail.
        EXPECT_LT(timer.elapsed(), 5000) << url.toStdString();
    }
}

TEST(FrameSource, AStalledStreamIsDroppedAfterTheTimeOut) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.Start(Options({QStringLiteral("--stall-after"), QStringLiteral("3")})))
        << cam.ErrorText().toStdString();
    ControlState state;
    // A short time-out keeps the test quick. It reaches the source as a serialized control state
    // and appears in the notice as seconds, 1000 ms as "1 s".
    state.SetNetworkTimeoutMs(1000);
    FrameSource source(cam.StreamUrl(), nullptr, MakeMjpegReceiver, SerializeControlState(state));
    source.Start();
    bool sawTimeOut = false;
    // The camera stalls after three frames, so the fourth can only come from a new connection.
    EXPECT_TRUE(WaitFramesNoting(source, 4, QStringLiteral("sent nothing for 1 s"), sawTimeOut))
        << "a second connection after the stall";
    EXPECT_TRUE(sawTimeOut);
}

// A camera of single pictures is asked again about once a second while its
// picture is seen, and only when a picture is asked for while nobody sees it.
TEST(FrameSource, ASinglePictureCameraIsAskedOnlyAsOftenAsSomebodyNeeds) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.Start(kSmallFast)) << cam.ErrorText().toStdString();
    FrameSource source(cam.ImageUrl());
    source.Start();
    ASSERT_TRUE(WaitFrames(source, 1));
    // The first picture is fetched unasked; after it the source turns to fetching on request, and
    // the count must stand still from here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return source.FramesOnRequest(); }, kWaitMs));
    // More than twice the one-second rhythm of a seen picture, so a source that went on fetching
    // would be caught.
    QTest::qWait(2500);
    EXPECT_EQ(source.FramesReceived(), 1u) << "nobody looks: nothing is fetched";

    // Returns the sequence number to wait for: with one frame received, the answer is frame 2. A
    // caller knows its request is met once the newest frame has reached that number.
    const std::uint64_t asked = source.RequestFrame();
    EXPECT_EQ(asked, 2u);
    ASSERT_TRUE(WaitFrames(source, 2, 3000));
    EXPECT_GE(source.NewestFrame()->sequence, asked);
    // Longer than one round of the seen rhythm, so a request that had restarted regular fetching
    // would show as a third frame.
    QTest::qWait(1500);
    EXPECT_EQ(source.FramesReceived(), 2u) << "one asked for, one fetched";

    source.SetPictureSeen(true);
    // The switch takes effect within the call, before any events run.
    EXPECT_FALSE(source.FramesOnRequest());
    // Three more pictures at about one a second fit well within the six seconds allowed.
    ASSERT_TRUE(WaitFrames(source, 5, 6000)) << "about once a second while seen";
}

TEST(FrameSource, AnAnswerThatIsNoPictureIsNamed) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.Start(Options({QStringLiteral("--answer-html")})))
        << cam.ErrorText().toStdString();
    FrameSource source(cam.ImageUrl());
    source.Start();
    // The server does answer, so a plain network error would mislead; the notice must name the
    // content type received.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Notice(source).contains(
                QStringLiteral("The camera answered text/html, neither a picture stream nor a "
                               "picture."));
        },
        kWaitMs))
        << Notice(source).toStdString();
}
