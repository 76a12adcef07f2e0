// The view of a frame source: the picture, the notices and the login prompt.
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/media/frame_source.h"
#include "platform/mediaview/frame_view.h"
#include "platform/mediaview/login_prompt.h"
#include "tests/platform/media/media_peers.h"
#include "tests/platform/media/test_jpeg.h"
#include "tests/support/testcam_process.h"
#include "tools/testcam/test_pattern.h"

using namespace qb::media;
using namespace qb::mediaview;
using namespace qb::test;

namespace {

// A source and its view, shown at a size of the test's.
struct Viewed {
    explicit Viewed(const QString& url, LoginCache* logins = nullptr, QSize size = {320, 240})
        : source(url, logins) {
        view.SetSource(&source);
        view.resize(size);
    }
    void Play(bool shown = true) {
        if (shown)
            view.show();
        source.Start();
    }
    bool WaitFrames(std::uint64_t count) {
        return QTest::qWaitFor([&] { return source.FramesReceived() >= count; }, kWaitMs);
    }
    LoginPrompt* Prompt() const {
        return view.findChild<LoginPrompt*>(QStringLiteral("loginPrompt"));
    }

    FrameSource source;
    FrameView view;
};

} // namespace

TEST(FrameView, ShowsWhatTheSourceSaysUntilItPlays) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.start(kSmallFast)) << cam.errorText().toStdString();
    Viewed viewed(cam.streamUrl());
    viewed.Play();
    EXPECT_TRUE(viewed.view.StatusText().startsWith(QStringLiteral("Connecting to http://")))
        << viewed.view.StatusText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return viewed.source.FramesReceived() >= 3 && viewed.view.StatusText().isEmpty(); },
        kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewed.view.DisplayDecodes() > 0; }, kWaitMs))
        << "a shown view paints its frames";
}

TEST(FrameView, TheLoginPromptAsksWithoutBlockingAndItsAnswerLogsIn) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.start(LoginOptions(QStringLiteral("digest")))) << cam.errorText().toStdString();
    LoginCache logins;
    Viewed viewed(cam.streamUrl(), &logins);
    viewed.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.view.LoginPromptOpen(); }, kWaitMs));
    LoginPrompt* prompt = viewed.Prompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_FALSE(prompt->isModal());
    auto* password = prompt->findChild<QLineEdit*>(QStringLiteral("loginPassword"));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    // A wrong password brings the prompt back, with the user name kept.
    prompt->findChild<QLineEdit*>(QStringLiteral("loginUser"))->setText(QStringLiteral("viewer"));
    password->setText(QStringLiteral("wrong"));
    prompt->accept();
    EXPECT_FALSE(viewed.view.LoginPromptOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.view.LoginPromptOpen(); }, kWaitMs));
    prompt = viewed.Prompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->User(), QStringLiteral("viewer"));

    prompt->findChild<QLineEdit*>(QStringLiteral("loginPassword"))
        ->setText(QStringLiteral("s3cret"));
    prompt->accept();
    ASSERT_TRUE(viewed.WaitFrames(3));
    EXPECT_TRUE(logins.find(cam.address()).has_value());
}

TEST(FrameView, ACancelledPromptStaysAwayUntilThePictureIsClicked) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.start(LoginOptions(QStringLiteral("basic")))) << cam.errorText().toStdString();
    Viewed viewed(cam.streamUrl());
    viewed.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.view.LoginPromptOpen(); }, kWaitMs));
    viewed.Prompt()->reject();
    EXPECT_FALSE(viewed.view.LoginPromptOpen());
    EXPECT_TRUE(viewed.view.StatusText().contains(QStringLiteral("HTTP 401")));
    EXPECT_TRUE(viewed.view.StatusText().contains(QStringLiteral("Click here to log in.")));
    // Back-off of 1 s then 2 s: two more refusals, and no new prompt.
    QTest::qWait(3500);
    EXPECT_FALSE(viewed.view.LoginPromptOpen());

    QTest::mouseClick(&viewed.view, Qt::LeftButton);
    ASSERT_TRUE(viewed.view.LoginPromptOpen());
    LoginPrompt* prompt = viewed.Prompt();
    prompt->SetUser(QStringLiteral("viewer"));
    prompt->SetPassword(QStringLiteral("s3cret"));
    prompt->accept();
    EXPECT_TRUE(viewed.WaitFrames(3));
}

TEST(FrameView, ALoginFromElsewhereClosesThePrompt) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.start(LoginOptions(QStringLiteral("digest")))) << cam.errorText().toStdString();
    LoginCache logins;
    Viewed viewed(cam.streamUrl(), &logins);
    viewed.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.view.LoginPromptOpen(); }, kWaitMs));
    FrameSource other(cam.streamUrl(QStringLiteral("viewer:s3cret")), &logins);
    other.Start();
    ASSERT_TRUE(viewed.WaitFrames(3));
    EXPECT_FALSE(viewed.view.LoginPromptOpen());
}

TEST(FrameView, ShowsTheFrameFittedWithItsAspectKept) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.start(kSmallFast)) << cam.errorText().toStdString();
    Viewed viewed(cam.streamUrl());
    FrameView& view = viewed.view;
    viewed.Play();
    // The frame count is the stream thread's; the status text goes once the
    // user-interface thread has taken the news that the stream plays.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return viewed.source.FramesReceived() >= 3 && view.StatusText().isEmpty(); },
        kWaitMs));
    const struct {
        QSize widget;
        QRect picture; // where the 320 x 240 frame must show
    } cases[] = {
        {{400, 200}, {66, 0, 267, 200}},  // bars left and right
        {{200, 400}, {0, 125, 200, 150}}, // bars above and below
        {{640, 480}, {0, 0, 640, 480}},   // enlarged
        {{160, 120}, {0, 0, 160, 120}},   // exactly the decoder's half scale
    };
    for (const bool smooth : {true, false}) {
        view.SetSmoothScaling(smooth);
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1x%2 smooth %3")
                             .arg(c.widget.width())
                             .arg(c.widget.height())
                             .arg(smooth)
                             .toStdString());
            view.resize(c.widget);
            const QImage shot = view.grab().toImage();
            ASSERT_EQ(shot.size(), c.widget);
            for (const auto& patch : qb::testcam::kColorPatches) {
                const auto [fx, fy] = qb::testcam::RegionCentre(patch.area, 320, 240);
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
            bars -= c.picture;
            for (const QRect& bar : bars)
                EXPECT_EQ(shot.pixelColor(bar.center()), QColor(Qt::black));
        }
    }
}

TEST(FrameView, ShowsAJpegOfRgbComponents) {
    // Such a JPEG has no luma and chroma planes: it is shown from its pixels.
    const auto jpeg = MarkedRgb(EncodeTestJpeg({320, 240}, TJSAMP_444));
    JpegDecoder decoder;
    std::vector<std::uint8_t> pixels(320 * 240 * 4);
    ASSERT_TRUE(decoder.decodeBgrx(jpeg.data(), jpeg.size(), {320, 240}, pixels.data(), 320 * 4));
    const std::uint8_t* want = pixels.data() + (160 * 320 + 120) * 4; // inside the patch
    OneImageServer camera(jpeg);
    Viewed viewed(camera.url());
    viewed.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.view.DisplayDecodes() > 0; }, kWaitMs));
    const QColor seen = viewed.view.grab().toImage().pixelColor(120, 160);
    EXPECT_TRUE(Near({seen.red(), seen.green(), seen.blue()}, {want[2], want[1], want[0]}))
        << seen.red() << "," << seen.green() << "," << seen.blue();
}

TEST(FrameView, AHiddenViewDecodesNothingAndTellsTheSourceNobodySees) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.start(kSmallFast)) << cam.errorText().toStdString();
    Viewed viewed(cam.streamUrl());
    viewed.Play(false);
    ASSERT_TRUE(viewed.WaitFrames(10));
    QTest::qWait(100);
    EXPECT_EQ(viewed.view.DisplayDecodes(), 0u);
    EXPECT_FALSE(viewed.source.PictureSeen());
    EXPECT_NE(viewed.source.NewestFrame(), nullptr) << "saving has its frames while hidden";

    viewed.view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.source.PictureSeen(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.view.DisplayDecodes() > 0; }, kWaitMs));
    viewed.view.hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(viewed.source.PictureSeen());
    const auto decodes = viewed.view.DisplayDecodes();
    ASSERT_TRUE(viewed.WaitFrames(viewed.source.FramesReceived() + 10));
    EXPECT_EQ(viewed.view.DisplayDecodes(), decodes);
}
