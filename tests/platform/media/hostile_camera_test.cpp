// A camera's frame source against cameras that misbehave on purpose
// (tests/support/hostile_camera.py).
#include "platform/core/outside_text.h"
#include "platform/media/frame_limit.h"
#include "platform/media/frame_source.h"
#include "tests/platform/media/test_jpeg.h"
#include "tests/support/hostile_camera_process.h"

#include <mutex>

#include <QTest>

#include <gtest/gtest.h>

using namespace qb::media;
using qb::test::HostileCameraProcess;

namespace {

constexpr int kWaitMs = 8000;

QByteArray TestFrame() {
    const auto jpeg = qb::test::EncodeTestJpeg({320, 240}, TJSAMP_420);
    return QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size()));
}

QByteArray ShortTimeOut(int ms) {
    ControlState state;
    state.SetNetworkTimeoutMs(ms);
    return SerializeControlState(state);
}

// Lines logged in the media category while it lives.
class MediaLog {
public:
    MediaLog() {
        std::lock_guard lock(mutex);
        lines.clear();
        previous = qInstallMessageHandler(&MediaLog::Take);
    }
    ~MediaLog() { qInstallMessageHandler(previous); }
    static int CountContaining(const QString& text) {
        std::lock_guard lock(mutex);
        int count = 0;
        for (const QString& line : lines)
            count += line.contains(text) ? 1 : 0;
        return count;
    }

private:
    static void Take(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (QLatin1String(context.category) != QLatin1String("quillbeam.media"))
            return;
        std::lock_guard lock(mutex);
        lines.append(message);
    }
    static inline std::mutex mutex;
    static inline QStringList lines;
    QtMessageHandler previous = nullptr;
};

} // namespace

TEST(HostileCamera, APictureClaimingTooManyPixelsIsRefusedBeforeDecodingAndToldOnce) {
    const struct {
        const char* claims;
        const char* shows;
    } cases[] = {
        {"23000x23000", "23000 x 23000 pixels"},
        {"65500x65500", "65500 x 65500 pixels"},
        {"8000x5001", "8000 x 5001 pixels"}, // just over 40 million
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.claims);
        HostileCameraProcess camera;
        // Ten good frames, then ten that lie, over and over: each state lasts
        // a quarter of a second, long enough to be seen on a busy machine.
        ASSERT_TRUE(camera.Start({"stream", "--pattern", "GGGGGGGGGGLLLLLLLLLL", "--fps", "40",
                                  "--claims", QString::fromLatin1(c.claims)},
                                 TestFrame()))
            << camera.ErrorText().toStdString();
        MediaLog log;
        FrameSource control(camera.StreamUrl());
        control.SetPictureSeen(true);
        control.Start();
        const auto shown = [&] { return NoticeText(control, false); };

        // Said over the picture while the lies go on, gone with the next good
        // frame, and said again at the next lie: but logged once.
        const QString shows = QString::fromLatin1(c.shows);
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return shown().contains(shows); }, kWaitMs))
                << shown().toStdString();
            ASSERT_TRUE(QTest::qWaitFor([&] { return shown().isEmpty(); }, kWaitMs))
                << shown().toStdString();
        }
        EXPECT_EQ(MediaLog::CountContaining(shows), 1);

        // Showing and saving only ever see the good frame.
        const auto frame = control.NewestFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->size, (PixelSize{320, 240}));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(frame->jpeg.data()),
                             qsizetype(frame->jpeg.size())),
                  TestFrame());
    }
}

TEST(HostileCamera, AStreamThatStallsByteByByteIsDroppedAndReconnects) {
    HostileCameraProcess camera;
    // One good frame, half of the next, then a byte every 0.2 s: never
    // silent for the 2 s time-out, but never a whole picture either.
    ASSERT_TRUE(camera.Start({"drip", "--drip", "0.2"}, TestFrame()))
        << camera.ErrorText().toStdString();
    MediaLog log;
    FrameSource control(camera.StreamUrl(), nullptr, MakeMjpegReceiver, ShortTimeOut(2000));
    control.Start();
    bool noticed = false;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            noticed |= NoticeText(control, false)
                           .contains(QStringLiteral("The camera sent no whole picture for 2 s."));
            return control.FramesReceived() >= 2;
        },
        kWaitMs))
        << "a second connection after the stall";
    EXPECT_TRUE(noticed);
    EXPECT_GE(MediaLog::CountContaining(QStringLiteral("no whole picture")), 1);
}

TEST(HostileCamera, ARefusedRedirectSaysWhereToAndWhy) {
    HostileCameraProcess loop;
    ASSERT_TRUE(loop.Start({"redirect", "--location", "/axis-cgi/mjpg/video.cgi"}))
        << loop.ErrorText().toStdString();
    const struct {
        QString location;
        QString login; // "user:password@" in the stream URL
        QString shows;
    } cases[] = {
        {"file:///etc/passwd",
         {},
         "The camera redirected to file:///etc/passwd; refused: only http and https addresses "
         "are followed."},
        {"ftp://user:pw@127.0.0.1/x.jpg",
         {},
         "The camera redirected to ftp://user:***@127.0.0.1/x.jpg"},
        {{},
         {},
         "The camera redirected more than 3 times in a row (last to "
         "/axis-cgi/mjpg/video.cgi); refused."},
        // A password of one letter masks where it stands, not every such letter.
        {"file:///etc/passwd", "viewer:e@",
         "The camera redirected to file:///etc/passwd; refused: only http and https addresses "
         "are followed."},
        // A header that would start a line of its own or turn the text around.
        {"file:///etc/passwd\u2028FORGED\u202e", {}, "FORGED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows.toStdString());
        HostileCameraProcess redirecting;
        if (!c.location.isEmpty()) {
            ASSERT_TRUE(redirecting.Start({"redirect", "--location", c.location}))
                << redirecting.ErrorText().toStdString();
        }
        QString url = c.location.isEmpty() ? loop.StreamUrl() : redirecting.StreamUrl();
        url.insert(url.indexOf(QLatin1String("://")) + 3, c.login);
        FrameSource control(url);
        control.Start();
        const auto shown = [&] { return NoticeText(control, false); };
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return shown().contains(QStringLiteral("Reconnecting in")); }, kWaitMs));
        EXPECT_TRUE(shown().contains(c.shows)) << shown().toStdString();
        EXPECT_FALSE(shown().contains(QStringLiteral("302")));
        const QString error = shown().section(u'\n', 0, 0);
        EXPECT_FALSE(qb::core::HasUnsafeCharacter(error)) << error.toStdString();
    }
}

TEST(FrameLimit, EveryRealCameraFitsAndNothingBeyondFortyMegapixels) {
    const struct {
        PixelSize size;
        bool fits;
    } cases[] = {
        {{7680, 4320}, true},  // 8K UHD
        {{8192, 4320}, true},  // DCI 8K
        {{6480, 4860}, true},  // a 32-megapixel box camera
        {{8000, 5000}, true},  // the limit itself
        {{8000, 5001}, false}, // one row more
        {{8192, 8192}, false}, // 67 megapixels
        {{65535, 1}, true},    // a strip: what matters is the pixel count
        {{65535, 65535}, false}, {{0, 240}, false}, {{320, -1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithinFrameLimit(c.size), c.fits) << c.size.width << "x" << c.size.height;
}
