// The view of a frame source: the picture, the notices and the login prompt.
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/media/display_scaler.h"
#include "platform/media/frame_source.h"
#include "platform/media/planar_frame.h"
#include "platform/mediaview/frame_view.h"
#include "platform/mediaview/login_prompt.h"
#include "tests/platform/media/media_peers.h"
#include "tests/platform/media/test_jpeg.h"
#include "tests/support/pushed_frames.h"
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
    ASSERT_TRUE(cam.Start(kSmallFast)) << cam.ErrorText().toStdString();
    Viewed viewed(cam.StreamUrl());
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
    ASSERT_TRUE(cam.Start(LoginOptions(QStringLiteral("digest")))) << cam.ErrorText().toStdString();
    LoginCache logins;
    Viewed viewed(cam.StreamUrl(), &logins);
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
    EXPECT_TRUE(logins.Find(cam.Address()).has_value());
}

TEST(FrameView, ACancelledPromptStaysAwayUntilThePictureIsClicked) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.Start(LoginOptions(QStringLiteral("basic")))) << cam.ErrorText().toStdString();
    Viewed viewed(cam.StreamUrl());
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
    ASSERT_TRUE(cam.Start(LoginOptions(QStringLiteral("digest")))) << cam.ErrorText().toStdString();
    LoginCache logins;
    Viewed viewed(cam.StreamUrl(), &logins);
    viewed.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.view.LoginPromptOpen(); }, kWaitMs));
    FrameSource other(cam.StreamUrl(QStringLiteral("viewer:s3cret")), &logins);
    other.Start();
    ASSERT_TRUE(viewed.WaitFrames(3));
    EXPECT_FALSE(viewed.view.LoginPromptOpen());
}

TEST(FrameView, ShowsTheFrameFittedWithItsAspectKept) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.Start(kSmallFast)) << cam.ErrorText().toStdString();
    Viewed viewed(cam.StreamUrl());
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
    ASSERT_TRUE(decoder.DecodeBgrx(jpeg.data(), jpeg.size(), {320, 240}, pixels.data(), 320 * 4));
    const std::uint8_t* want = pixels.data() + (160 * 320 + 120) * 4; // inside the patch
    OneImageServer camera(jpeg);
    Viewed viewed(camera.Url());
    viewed.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.view.DisplayDecodes() > 0; }, kWaitMs));
    const QColor seen = viewed.view.grab().toImage().pixelColor(120, 160);
    EXPECT_TRUE(Near({seen.red(), seen.green(), seen.blue()}, {want[2], want[1], want[0]}))
        << seen.red() << "," << seen.green() << "," << seen.blue();
}

TEST(FrameView, AHiddenViewDecodesNothingAndTellsTheSourceNobodySees) {
    TestcamProcess cam;
    ASSERT_TRUE(cam.Start(kSmallFast)) << cam.ErrorText().toStdString();
    Viewed viewed(cam.StreamUrl());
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

namespace {

// A shown view of frames the test hands over, and its paint events.
class PushedView : public QObject {
public:
    explicit PushedView(QSize size, QWidget* parent = nullptr)
        : source(QStringLiteral("http://127.0.0.1:9/video"), nullptr, pushed.Maker()),
          view(parent) {
        view.SetSource(&source);
        view.resize(size);
        view.installEventFilter(this);
        source.Start();
    }
    bool Show() {
        view.window()->show();
        return QTest::qWaitForWindowExposed(view.window()) &&
               QTest::qWaitFor([&] { return view.PictureSeen() && view.StatusText().isEmpty(); },
                               kWaitMs);
    }
    void Push(const std::vector<std::uint8_t>& jpeg, PixelSize size = kFrameSize) {
        pushed.Push(jpeg, size);
    }
    // Runs the event loop until the view has nothing left to do.
    void Settle() {
        QCoreApplication::processEvents();
        QTest::qWait(50);
        QCoreApplication::processEvents();
    }
    // What the window's backing store holds where the view is.
    QImage OnScreen() const {
        const QPoint at = view.mapTo(view.window(), QPoint());
        return view.screen()
            ->grabWindow(view.window()->winId(), at.x(), at.y(), view.width(), view.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    static constexpr PixelSize kFrameSize{640, 480};
    PushedFrames pushed;
    FrameSource source;
    FrameView view;
    int paints = 0;
    QRegion painted; // by the last paint

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &view && event->type() == QEvent::Paint) {
            ++paints;
            painted = static_cast<QPaintEvent*>(event)->region();
        }
        return QObject::eventFilter(watched, event);
    }
};

// The mean difference of two pictures of one size, over the colour bytes.
double MeanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 255;
    const QImage pa = a.convertToFormat(QImage::Format_RGB32);
    const QImage pb = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < pa.height(); ++y)
        for (int x = 0; x < pa.width(); ++x) {
            const QRgb u = pa.pixel(x, y);
            const QRgb v = pb.pixel(x, y);
            sum += std::abs(qRed(u) - qRed(v)) + std::abs(qGreen(u) - qGreen(v)) +
                   std::abs(qBlue(u) - qBlue(v));
        }
    return sum / (3.0 * pa.width() * pa.height());
}

} // namespace

TEST(FrameView, OfFramesBetweenTwoPaintsOnlyTheNewestIsDecoded) {
    const auto first = EncodeTestJpeg(PushedView::kFrameSize, TJSAMP_420);
    const auto later = EncodeTexturedJpeg(PushedView::kFrameSize, TJSAMP_420);
    PushedView viewed({300, 200});
    ASSERT_TRUE(viewed.Show());
    viewed.Push(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.view.DisplayDecodes() == 1; }, kWaitMs));
    viewed.Settle();
    const QImage firstShown = viewed.OnScreen();

    // Three frames before the next paint: one decode, and it is the last one.
    viewed.Push(first);
    viewed.Push(first);
    viewed.Push(later);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.view.DisplayDecodes() >= 2; }, kWaitMs));
    viewed.Settle();
    EXPECT_EQ(viewed.view.DisplayDecodes(), 2u);
    EXPECT_GT(MeanDifference(viewed.OnScreen(), firstShown), 20) << "the newest frame shows";
}

TEST(FrameView, AFrameAlreadyShownIsNotPaintedAgain) {
    const auto jpeg = EncodeTestJpeg(PushedView::kFrameSize, TJSAMP_420);
    PushedView viewed({300, 200});
    ASSERT_TRUE(viewed.Show());
    viewed.Push(jpeg);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.view.DisplayDecodes() == 1; }, kWaitMs));
    viewed.Settle();

    // A paint for another reason shows the frame before its news comes: the
    // news then paints nothing.
    viewed.Push(jpeg);
    const int paints = viewed.paints;
    viewed.view.repaint();
    EXPECT_EQ(viewed.paints, paints + 1);
    EXPECT_EQ(viewed.view.DisplayDecodes(), 2u);
    viewed.Settle();
    EXPECT_EQ(viewed.paints, paints + 1);

    // Nor does a repaint with nothing new decode anything.
    viewed.view.repaint();
    EXPECT_EQ(viewed.view.DisplayDecodes(), 2u);
    // A new line along the bottom repaints only its band.
    viewed.view.SetFooterText(QStringLiteral("Saved door.jpg"));
    viewed.Settle();
    EXPECT_EQ(viewed.paints, paints + 3);
    EXPECT_EQ(viewed.view.DisplayDecodes(), 2u);
    const QRect band = viewed.painted.boundingRect();
    EXPECT_EQ(band.bottom(), viewed.view.height() - 1);
    EXPECT_EQ(band.width(), viewed.view.width());
    EXPECT_LT(band.height(), viewed.view.height() / 4);
}

TEST(FrameView, ANewFrameRepaintsOnlyThePictureUnlessItGoesElsewhere) {
    PushedView viewed({300, 200});
    ASSERT_TRUE(viewed.Show());
    viewed.Push(EncodeTestJpeg(PushedView::kFrameSize, TJSAMP_420));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.view.DisplayDecodes() == 1; }, kWaitMs));
    viewed.Settle();
    // 640 x 480 in 300 x 200: 267 x 200 between bars.
    const QRect picture(16, 0, 267, 200);
    viewed.Push(EncodeTexturedJpeg(PushedView::kFrameSize, TJSAMP_420));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.view.DisplayDecodes() == 2; }, kWaitMs));
    EXPECT_EQ(viewed.painted, QRegion(picture));

    // A wider frame fills the width: the view is repainted whole, old
    // picture and bars alike.
    viewed.Push(EncodeTexturedJpeg({640, 360}, TJSAMP_420), {640, 360});
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.view.DisplayDecodes() == 3; }, kWaitMs));
    EXPECT_EQ(viewed.painted, QRegion(viewed.view.rect()));
    viewed.Settle();
    const QImage shown = viewed.OnScreen();
    EXPECT_EQ(shown.pixelColor(150, 5), QColor(Qt::black)) << "a bar where the picture was";
    EXPECT_EQ(shown.pixelColor(150, 194), QColor(Qt::black));
    EXPECT_NE(shown.pixelColor(5, 100), QColor(Qt::black)) << "the picture where a bar was";
}

TEST(FrameView, ThePictureIsTheSameOnScreenInAGrabAndOnAnyImage) {
    // On the window's backing store and in a grab the picture is scaled in
    // place; on pixels of another format it is made once and copied. Either
    // way, the same pixels, wherever the view sits in its window.
    QWidget window;
    window.resize(400, 300);
    PushedView viewed({301, 199}, &window);
    viewed.view.move(37, 23);
    ASSERT_TRUE(viewed.Show());
    const auto jpeg = EncodeTexturedJpeg(PushedView::kFrameSize, TJSAMP_420);
    viewed.Push(jpeg);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.view.DisplayDecodes() == 1; }, kWaitMs));
    viewed.Settle();
    const QImage onScreen = viewed.OnScreen();
    const QImage grabbed = viewed.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage other(viewed.view.size(), QImage::Format_RGB888);
    other.fill(Qt::magenta);
    viewed.view.render(&other);
    EXPECT_EQ(grabbed, onScreen);
    EXPECT_EQ(other.convertToFormat(QImage::Format_RGB32), onScreen);
    // Through a painter of the caller's that clips: only the clipped part.
    QImage clipped(viewed.view.size(), QImage::Format_RGB32);
    clipped.fill(Qt::magenta);
    {
        QPainter painter(&clipped);
        painter.setClipRect(40, 30, 100, 50);
        viewed.view.render(&painter);
    }
    QImage expected(viewed.view.size(), QImage::Format_RGB32);
    expected.fill(Qt::magenta);
    QPainter(&expected).drawImage(QPoint(40, 30), onScreen.copy(40, 30, 100, 50));
    EXPECT_EQ(clipped, expected);
    // And one that blends: the picture half over what was there.
    QImage blended(viewed.view.size(), QImage::Format_RGB32);
    blended.fill(Qt::magenta);
    {
        QPainter painter(&blended);
        painter.setOpacity(0.5);
        viewed.view.render(&painter);
    }
    expected.fill(Qt::magenta);
    {
        QPainter painter(&expected);
        painter.setOpacity(0.5);
        painter.drawImage(QPoint(), onScreen);
    }
    EXPECT_LT(MeanDifference(blended, expected), 1.0);
    EXPECT_EQ(viewed.view.DisplayDecodes(), 1u);
    // The picture is 265 x 199 between bars of 18 px.
    EXPECT_EQ(onScreen.pixelColor(8, 100), QColor(Qt::black));
    EXPECT_EQ(onScreen.pixelColor(292, 100), QColor(Qt::black));
    EXPECT_GT(
        MeanDifference(onScreen.copy(18, 0, 265, 199), QImage(265, 199, QImage::Format_RGB32)), 30);
}

TEST(FrameView, ARepaintOfPartOfTheViewTouchesOnlyThatPart) {
    // A new frame painted into a strip (as when part of the window is
    // uncovered): inside it the new picture, outside it the old one.
    PushedView viewed({320, 240});
    ASSERT_TRUE(viewed.Show());
    const auto oldJpeg = EncodeTestJpeg(PushedView::kFrameSize, TJSAMP_420);
    const auto newJpeg = EncodeTexturedJpeg(PushedView::kFrameSize, TJSAMP_420);
    viewed.Push(newJpeg);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.view.DisplayDecodes() == 1; }, kWaitMs));
    viewed.Settle();
    const QImage newShown = viewed.OnScreen();
    viewed.Push(oldJpeg);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.view.DisplayDecodes() == 2; }, kWaitMs));
    viewed.Settle();
    const QImage oldShown = viewed.OnScreen();
    ASSERT_GT(MeanDifference(oldShown, newShown), 20);

    for (const QRect strip : {QRect(0, 100, 320, 30), QRect(101, 0, 57, 240)}) {
        SCOPED_TRACE(QStringLiteral("strip %1,%2 %3x%4")
                         .arg(strip.x())
                         .arg(strip.y())
                         .arg(strip.width())
                         .arg(strip.height())
                         .toStdString());
        viewed.Push(newJpeg);
        viewed.view.repaint(strip);
        const QImage shown = viewed.OnScreen();
        EXPECT_EQ(shown.copy(strip), newShown.copy(strip));
        QImage outside = shown;
        QPainter(&outside).fillRect(strip, Qt::black);
        QImage oldOutside = oldShown;
        QPainter(&oldOutside).fillRect(strip, Qt::black);
        EXPECT_EQ(outside, oldOutside);
        // The rest of the new picture follows, though the frame's news finds
        // it shown.
        viewed.Settle();
        EXPECT_EQ(viewed.OnScreen(), newShown);
        viewed.Push(oldJpeg);
        viewed.view.repaint();
        ASSERT_EQ(viewed.OnScreen(), oldShown);
    }
}

TEST(FrameView, AVideoCamerasPictureIsScaledFromItsOwnPlanes) {
    // A decoded picture, as a video camera's receiver hands it over.
    const auto jpeg = EncodeTexturedJpeg(PushedView::kFrameSize, TJSAMP_420);
    auto decoded = std::make_shared<PlanarFrame>();
    JpegDecoder decoder;
    ASSERT_TRUE(decoder.DecodeYcbcr(jpeg.data(), jpeg.size(), PushedView::kFrameSize,
                                    decoded->planes, JpegDecoder::Quality::Exact));
    // 640 x 480 in 300 x 200: 267 x 200 at x = 16.
    QImage want(267, 200, QImage::Format_RGB32);
    DisplayScaler().Scale(decoded->planes, {267, 200}, DisplayScaler::Filter::Bilinear, want.bits(),
                          static_cast<int>(want.bytesPerLine()));

    PushedView viewed({300, 200});
    ASSERT_TRUE(viewed.Show());
    viewed.pushed.Push(std::shared_ptr<const PlanarFrame>(decoded));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.view.DisplayDecodes() == 1; }, kWaitMs));
    viewed.Settle();
    EXPECT_EQ(viewed.OnScreen().copy(16, 0, 267, 200), want);
    // Painted again with nothing new, from the frame the source still holds.
    viewed.view.repaint();
    EXPECT_EQ(viewed.OnScreen().copy(16, 0, 267, 200), want);
    EXPECT_EQ(viewed.view.DisplayDecodes(), 1u);
    EXPECT_EQ(decoded.use_count(), 2) << "only the source's frame holds the picture";
}
