/*
 * Draws captions and watermarks into camera JPEGs through FrameComposer, loads the saved file and
 * judges it by counting and bounding the pixels of a given ink. Small helpers build flat frames
 * and overlay settings, and expected places come from those settings and from font metrics. The
 * Compose tests each run twice, with a 4:2:0 and a 4:4:4 frame, to cover both ways through the
 * composer. The FrameComposer tests stand outside that fixture: they hold its file against a save
 * made through pixels, and a composer kept over many saves against a fresh one.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <future>
#include <span>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <turbojpeg.h>

#include "capture/compose.h"
#include "platform/imaging/atomic_file.h"
#include "platform/imaging/caption_font.h"
#include "platform/imaging/jpeg_encoder.h"
#include "platform/imaging/planar_canvas.h"
#include "platform/media/jpeg_decoder.h"
#include "tests/support/camera_scene.h"
#include "tests/support/draw_overlay.h"
#include "tests/support/log_capture.h"

namespace qb::capture {
using settings::OverlaySettings;
namespace {

using Ink = std::function<bool(QRgb)>;

// The inks are ranges, not exact colours, because JPEG shifts values and text has soft edges. This
// one takes what is clearly light on a dark frame.
const Ink kBright = [](QRgb p) { return qGray(p) > 110; };
// Red must lead both other channels by more than 60, so white and grey never count however bright
// they are: (255, 0, 0) does, (255, 255, 255) does not.
const Ink kReddish = [](QRgb p) {
    return qRed(p) > 100 && qRed(p) > qGreen(p) + 60 && qRed(p) > qBlue(p) + 60;
};
const Ink kBlue = [](QRgb p) { return qBlue(p) > 180 && qRed(p) < 60 && qGreen(p) < 60; };
const Ink kWhite = [](QRgb p) { return qRed(p) > 220 && qGreen(p) > 220 && qBlue(p) > 220; };
const Ink kGreen = [](QRgb p) { return qGreen(p) > 180 && qRed(p) < 60 && qBlue(p) < 60; };

QImage Filled(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A null area, the default, means the whole picture. Any other is clipped to the picture first, so
// a rectangle reaching past an edge is allowed.
int InkCount(const QImage& image, const Ink& ink, QRect area = {}) {
    area = area.isNull() ? image.rect() : area.intersected(image.rect());
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence the <=. A
    // rectangle at 104 that is 24 wide covers 104 to 127.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += ink(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// Uniting with a null rectangle gives the other one, so the first inked pixel sets the bounds.
// Without any ink the result stays null, which callers check where it matters.
QRect InkBounds(const QImage& image, const Ink& ink) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Bands of consecutive rows holding ink: one per horizontal line of text.
int RowBands(const QImage& image, const Ink& ink) {
    // Lines are told apart by at least one row without ink between them. An empty line of text
    // adds no band, and lines that touch would count as one.
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        const bool any = InkCount(image, ink, QRect(0, y, image.width(), 1)) > 0;
        if (any && !inBand)
            ++bands;
        inBand = any;
    }
    return bands;
}

// A plain caption with the defaults the tests share: white, regular weight, no box. In a Windows
// LOGFONT a negative height gives the size of the characters rather than of the whole line.
OverlaySettings Caption(const QString& text, int x, int y,
                        text::COLORREF colour = text::RGB(255, 255, 255), std::int32_t height = -13,
                        std::int32_t weight = 400) {
    OverlaySettings p;
    p.captionText = text;
    p.textX = x;
    p.textY = y;
    p.captionColor = colour;
    p.captionFont.lfHeight = height;
    p.captionFont.lfWeight = weight;
    text::SetFaceName(p.captionFont, "DejaVu Sans");
    return p;
}

// Measures with the font the product itself picks for these settings, so the expected positions
// follow it instead of being fixed numbers.
qreal LineSpacing(const OverlaySettings& p) {
    const QImage device = Filled(1, 1, 0); // 96 dpi, as a frame without a resolution
    return QFontMetricsF(*imaging::CaptionFont(p.captionFont), &device).lineSpacing();
}

// The width of the text along its own direction. For vertical text this is the expected height on
// the picture.
qreal Advance(const OverlaySettings& p, const QString& text) {
    const QImage device = Filled(1, 1, 0);
    return QFontMetricsF(*imaging::CaptionFont(p.captionFont), &device).horizontalAdvance(text);
}

// Hidden entries are listed too, so a temporary file with a leading dot left behind by a save
// would be seen.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The camera's JPEG: a 4:2:0 frame keeps its coefficients and planes, any
// other goes through pixels.
enum class Source { Jpeg420, Jpeg444 };

// The frame as a camera would send it: quality 100, so that flat colours stay.
std::vector<std::uint8_t> JpegOf(const QImage& frame, int subsampling) {
    const QByteArray jpeg = qb::test::CameraJpeg(frame, subsampling, 100);
    return {jpeg.begin(), jpeg.end()};
}

class Compose : public ::testing::TestWithParam<Source> {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test measures text in a
        // substitute font.
        ASSERT_TRUE(dir_.isValid());
        // Text tests need the real face; missing fonts would still paint boxes.
        ASSERT_EQ(QFontInfo(QFont("DejaVu Sans")).family(), "DejaVu Sans");
    }

    QString Out() const { return dir_.filePath("frame.jpg"); }

    // Encodes the frame with the subsampling of the current parameter, so the same test drives
    // both ways through the composer.
    ComposeResult Save(const QImage& frame, const OverlaySettings& p, const QString& path) {
        switch (GetParam()) {
        case Source::Jpeg420:
            return composer_.ComposeAndSaveJpeg(JpegOf(frame, TJSAMP_420), p, path);
        case Source::Jpeg444:
            return composer_.ComposeAndSaveJpeg(JpegOf(frame, TJSAMP_444), p, path);
        }
        // Both values of Source return above; this line only gives the function a result after the
        // switch.
        return {ComposeStatus::BadFrame, {}};
    }

    // EXPECT is used because ASSERT needs a function returning void. After a failed save the test
    // goes on with whatever the path holds, perhaps a null picture. The conversion gives every
    // caller the same pixel format.
    QImage SaveAndLoad(const QImage& frame, const OverlaySettings& p) {
        EXPECT_EQ(Save(frame, p, Out()), ComposeStatus::Saved);
        return QImage(Out(), "JPEG").convertToFormat(QImage::Format_RGB32);
    }

    QString Picture(const QImage& picture, const QString& name = "mark.png") {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(picture.save(path));
        return path;
    }

    // Each test gets a new folder and composer, but the cases inside one test share them. What the
    // composer keeps from one case must therefore not show in the next.
    QTemporaryDir dir_;
    FrameComposer composer_; // one for the whole test, as a live view keeps one
};

// The returned text becomes part of the test's name, as in
// From/Compose.LineBreaksGiveNewLines/Jpeg420, and so must be made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(From, Compose, ::testing::Values(Source::Jpeg420, Source::Jpeg444),
                         [](const ::testing::TestParamInfo<Source>& info) {
                             switch (info.param) {
                             case Source::Jpeg420:
                                 return "Jpeg420";
                             case Source::Jpeg444:
                                 return "Jpeg444";
                             }
                             return "";
                         });

struct FrameCase {
    int width;
    int height;
};

TEST_P(Compose, BareFrameRoundTripsAtItsSize) {
    // 333 by 171 is odd both ways, so the last JPEG blocks are only partly filled; 640 by 480
    // divides evenly into blocks of 16.
    for (const FrameCase& c : {FrameCase{640, 480}, FrameCase{333, 171}, FrameCase{64, 48}}) {
        SCOPED_TRACE(c.width);
        QImage frame = Filled(c.width, c.height, qRgb(200, 40, 40));
        // The lower part takes the remainder, so an odd height is covered whole: 171 rows split
        // into 85 red and 86 blue.
        QPainter(&frame).fillRect(0, c.height / 2, c.width, c.height - c.height / 2,
                                  qRgb(30, 60, 220));
        const QImage saved = SaveAndLoad(frame, OverlaySettings{});
        ASSERT_EQ(saved.size(), frame.size());
        // Samples the middle of each colour, well away from the border between them. At 171 rows
        // these are rows 42 and 128, with the border at 85.
        for (QPoint at :
             {QPoint(c.width / 2, c.height / 4), QPoint(c.width / 2, 3 * c.height / 4)}) {
            const QRgb want = frame.pixel(at), got = saved.pixel(at);
            EXPECT_NEAR(qRed(got), qRed(want), 4);
            EXPECT_NEAR(qGreen(got), qGreen(want), 4);
            EXPECT_NEAR(qBlue(got), qBlue(want), 4);
        }
    }
}

TEST_P(Compose, RedCaptionIsDrawnFromItsPointOnly) {
    const OverlaySettings p = Caption("Quillbeam 42", 10, 20, text::RGB(255, 0, 0));
    const QImage saved = SaveAndLoad(Filled(640, 480, qRgb(0, 0, 0)), p);
    const QRect ink = InkBounds(saved, kReddish);
    ASSERT_FALSE(ink.isNull());
    const int advance = qRound(Advance(p, p.captionText));
    // The ink may begin a few pixels after the point, since glyphs have a margin of their own and
    // capitals do not reach the top of the line, but never before it.
    EXPECT_GE(ink.left(), 10);
    EXPECT_LE(ink.left(), 14);
    EXPECT_GE(ink.top(), 20);
    EXPECT_LE(ink.top(), 26);
    EXPECT_GE(ink.right(), 10 + advance - 12);
    // The rectangle begins two pixels before the point and ends four after the text's advance.
    // Equal counts mean that no red pixel lies anywhere outside it.
    const QRect expected(8, 18, advance + 6, qRound(LineSpacing(p)) + 4);
    EXPECT_EQ(InkCount(saved, kReddish), InkCount(saved, kReddish, expected));
}

TEST_P(Compose, CaptionColourIsOpaque) {
    // A full block glyph gives a solid area to measure away from its edges.
    OverlaySettings p = Caption(QString(3, QChar(0x2588)), 100, 100, text::RGB(255, 0, 0), -40);
    // Blue under a red caption: if the two were blended, blue would be left in the centre measured
    // below.
    QImage frame = Filled(640, 480, qRgb(0, 0, 255));
    const QImage saved = SaveAndLoad(frame, p);
    const QRect ink = InkBounds(saved, kReddish);
    ASSERT_GT(ink.width(), 40);
    const QRgb centre = saved.pixel(ink.center());
    EXPECT_GE(qRed(centre), 245);
    EXPECT_LE(qGreen(centre), 10);
    EXPECT_LE(qBlue(centre), 10);
}

TEST_P(Compose, Weight700IsBoldAnd600IsNot) {
    const QImage black = Filled(640, 480, qRgb(0, 0, 0));
    const int bold = InkCount(SaveAndLoad(black, Caption("Heavy strokes 123", 10, 10,
                                                         text::RGB(255, 255, 255), -20, 700)),
                              kBright);
    const int semi = InkCount(SaveAndLoad(black, Caption("Heavy strokes 123", 10, 10,
                                                         text::RGB(255, 255, 255), -20, 600)),
                              kBright);
    // Bold must have over a fifth more ink: with 1000 pixels at weight 600, weight 700 needs more
    // than 1200. Equal or slightly different strokes do not pass.
    EXPECT_GT(bold, semi * 6 / 5);
}

TEST_P(Compose, PointLayoutNeverWraps) {
    // 150 characters from x 400 leave only 240 pixels of frame, far less than the text needs, so
    // any wrapping would show as a second band.
    const OverlaySettings p = Caption(QString("wrap ").repeated(30), 400, 20);
    const QImage saved = SaveAndLoad(Filled(640, 480, 0), p);
    const QRect ink = InkBounds(saved, kBright);
    EXPECT_GE(ink.right(), 635); // runs off the right edge
    EXPECT_LT(ink.bottom(), 20 + LineSpacing(p) + 2);
    EXPECT_EQ(RowBands(saved, kBright), 1);
}

TEST_P(Compose, BoxWrapsAtItsWidthAndIsCutAtItsHeight) {
    OverlaySettings p =
        Caption("The quick brown fox jumps over the lazy dog again and again", 50, 60);
    p.useBox = 1;
    p.boxWidth = 100;
    p.boxHeight = 40;
    const qreal spacing = LineSpacing(p);
    // Guards the numbers chosen for the box: with a font of another line spacing the count of two
    // lines below would mean nothing, and the test stops here instead.
    ASSERT_LE(2 * spacing, 40.0); // two lines fit, a third does not
    ASSERT_GT(3 * spacing, 40.0);
    const QImage saved = SaveAndLoad(Filled(640, 480, 0), p);
    const QRect ink = InkBounds(saved, kBright);
    EXPECT_GE(ink.left(), 50);
    EXPECT_LE(ink.right(), 50 + 100 + 2); // glyph overhang only
    EXPECT_LE(ink.bottom(), 60 + 40);
    EXPECT_EQ(RowBands(saved, kBright), 2);

    // Not even one whole line fits: the first is drawn, cut at the box's bottom.
    p.boxHeight = static_cast<int>(spacing / 2);
    const QImage cut = SaveAndLoad(Filled(640, 480, 0), p);
    const QRect cutInk = InkBounds(cut, kBright);
    ASSERT_FALSE(cutInk.isNull());
    EXPECT_LE(cutInk.bottom(), 60 + p.boxHeight + 1); // JPEG ringing at most
    EXPECT_EQ(RowBands(cut, kBright), 1);
}

TEST_P(Compose, BoxWithAZeroSideIsTheFramesSize) {
    OverlaySettings p = Caption(QString("wrapping words ").repeated(8), 10, 10);
    p.useBox = 1;
    p.boxWidth = 100;
    // One side of zero sets aside the other as well. The width of 100 no longer counts, and the
    // text runs on to the frame's edge before it wraps.
    p.boxHeight = 0;
    const QImage saved = SaveAndLoad(Filled(640, 480, 0), p);
    const QRect ink = InkBounds(saved, kBright);
    EXPECT_GT(ink.right(), 10 + 300); // far wider than 100
    EXPECT_LE(ink.right(), 639);
    EXPECT_EQ(RowBands(saved, kBright), 2); // wrapped at the frame's width
}

TEST_P(Compose, VerticalTextRunsDownFromItsCorner) {
    OverlaySettings p = Caption("Vertical", 100, 50);
    p.verticalText = 1;
    const QImage saved = SaveAndLoad(Filled(640, 480, 0), p);
    const QRect ink = InkBounds(saved, kBright);
    ASSERT_FALSE(ink.isNull());
    // Eight letters in one column are much taller than wide, which horizontal text could not be.
    EXPECT_GT(ink.height(), 3 * ink.width());
    EXPECT_GE(ink.left(), 100);
    // The column is as wide as a line is high, so its ink stays within one line spacing of the
    // given x.
    EXPECT_LE(ink.right(), 100 + LineSpacing(p) + 1);
    EXPECT_GE(ink.top(), 50);
    EXPECT_NEAR(ink.height(), Advance(p, "Vertical"), 4);
}

TEST_P(Compose, VerticalGlyphsTurnClockwise) {
    // "L" turned clockwise: its stem lies along the top, its foot hangs at the left.
    OverlaySettings p = Caption("L", 200, 100, text::RGB(255, 255, 255), -60);
    p.verticalText = 1;
    const QImage saved = SaveAndLoad(Filled(640, 480, 0), p);
    const QRect ink = InkBounds(saved, kBright);
    ASSERT_GT(ink.width(), 20);
    const QPoint c = ink.center();
    // Rows from c.y() + 4 to ink.bottom() are counted, which makes bottom - c.y() - 3 of them. The
    // gap around the centre keeps blurred edges out of either quarter.
    const int bottomLeft = InkCount(
        saved, kBright, QRect(ink.left(), c.y() + 4, c.x() - ink.left(), ink.bottom() - c.y() - 3));
    const int bottomRight =
        InkCount(saved, kBright,
                 QRect(c.x() + 4, c.y() + 4, ink.right() - c.x() - 3, ink.bottom() - c.y() - 3));
    // Both checks are needed to fix the direction. An upright L, or one turned the other way,
    // would have ink at the lower right.
    EXPECT_GT(bottomLeft, 50);
    EXPECT_EQ(bottomRight, 0);
}

TEST_P(Compose, VerticalBoxStartsAtItsRightEdgeAndWrapsAtItsHeight) {
    OverlaySettings p = Caption("Vertical lines wrap at the height of the box", 100, 50);
    p.verticalText = 1;
    p.useBox = 1;
    p.boxWidth = 200;
    p.boxHeight = 150;
    const QImage saved = SaveAndLoad(Filled(640, 480, 0), p);
    const QRect ink = InkBounds(saved, kBright);
    const qreal spacing = LineSpacing(p);
    // The box spans x 100 to 300. The first column lies within one line spacing of 300 and further
    // columns follow to its left, so the bounds are checked from the right.
    EXPECT_LE(ink.right(), 300);
    EXPECT_GE(ink.right(), 300 - spacing);
    EXPECT_LE(ink.bottom(), 50 + 150 + 2);
    EXPECT_GE(ink.top(), 50);
    EXPECT_GT(ink.width(), 1.5 * spacing); // more than one column
    EXPECT_GE(ink.left(), 100);
}

TEST_P(Compose, LineBreaksGiveNewLines) {
    // In the third case the empty middle line holds no ink, so two bands are expected although the
    // text has three lines.
    struct Case {
        const char* text;
        int lines;
    } cases[] = {
        {"FIRST\r\nSECOND", 2}, {"FIRST\nSECOND", 2}, {"FIRST\r\n\r\nTHIRD", 2}, {"ONE LINE", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QImage saved =
            SaveAndLoad(Filled(640, 480, 0), Caption(QString::fromLatin1(c.text), 10, 10));
        EXPECT_EQ(RowBands(saved, kBright), c.lines);
    }
}

TEST_P(Compose, CaptionOf300CharactersIsDrawnWhole) {
    // 20 lines of 13 letters, each but the last ended by CR LF: 300 characters.
    QString text;
    for (int line = 0; line < 20; ++line)
        text += QString(line < 19 ? 13 : 15, QChar('H')) + (line < 19 ? "\r\n" : "");
    // Nineteen lines of 13 letters and a two-character break make 285, and the last line adds 15.
    // The letter H has no descender, which keeps the rows between lines free of ink.
    ASSERT_EQ(text.size(), 300);
    const OverlaySettings p = Caption(text, 10, 4);
    const QImage saved = SaveAndLoad(Filled(640, 480, 0), p);
    EXPECT_EQ(RowBands(saved, kBright), 20);
    const QRect ink = InkBounds(saved, kBright);
    // The last line is the longest and holds the final characters, so its right end shows that
    // nothing was cut from the text.
    EXPECT_GE(ink.right(), 10 + Advance(p, QString(15, QChar('H'))) - 4);
}

// `p` with the watermark switched on at the given rectangle.
OverlaySettings Watermark(const QString& path, int x, int y, int width, int height,
                          OverlaySettings p = {}) {
    // The settings come in by value and go back out, so a Caption can be passed as the last
    // argument to get both additions in one expression.
    p.useWatermark = 1;
    p.watermarkPath = path;
    p.watermarkX = x;
    p.watermarkY = y;
    p.watermarkWidth = width;
    p.watermarkHeight = height;
    return p;
}

TEST_P(Compose, WatermarkIsScaledIntoItsRectangleOrKeepsItsSize) {
    const QString path = Picture(Filled(32, 16, qRgb(0, 0, 255)));
    // Scaling needs both sides. With either one zero, the picture keeps its own 32 by 16 and the
    // side that was given is ignored.
    struct Case {
        int width, height;
        QRect expected;
    } cases[] = {{64, 64, QRect(200, 100, 64, 64)},
                 {64, 0, QRect(200, 100, 32, 16)},
                 {0, 64, QRect(200, 100, 32, 16)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const QImage saved =
            SaveAndLoad(Filled(640, 480, 0), Watermark(path, 200, 100, c.width, c.height));
        const QRect ink = InkBounds(saved, kBlue);
        EXPECT_NEAR(ink.left(), c.expected.left(), 1);
        EXPECT_NEAR(ink.top(), c.expected.top(), 1);
        EXPECT_NEAR(ink.right(), c.expected.right(), 1);
        EXPECT_NEAR(ink.bottom(), c.expected.bottom(), 1);
        EXPECT_GT(InkCount(saved, kBlue, c.expected.adjusted(2, 2, -2, -2)), 0);
        // Every pixel two or more inside the edge must be blue, for the 32 by 16 picture 28 times
        // 12, or 336. The margin leaves out edges that JPEG blurs.
        EXPECT_EQ(InkCount(saved, kBlue, c.expected.adjusted(2, 2, -2, -2)),
                  c.expected.adjusted(2, 2, -2, -2).width() *
                      c.expected.adjusted(2, 2, -2, -2).height());
    }
}

TEST_P(Compose, WatermarkOnlyWhenSwitchIsExactlyOne) {
    const QString path = Picture(Filled(32, 32, qRgb(0, 0, 255)));
    // The values 2 and -1 would count as on in a plain test for non-zero, yet must leave the
    // watermark out.
    for (std::int32_t use : {1, 2, -1, 0}) {
        SCOPED_TRACE(use);
        OverlaySettings p = Watermark(path, 10, 10, 0, 0);
        p.useWatermark = use;
        EXPECT_EQ(InkCount(SaveAndLoad(Filled(100, 100, 0), p), kBlue) > 0, use == 1);
    }
}

TEST_P(Compose, ColourKeyClearsItsRangeOnlyWhenOn) {
    QImage picture = Filled(64, 32, qRgb(255, 255, 255));
    // The left half is white, inside the key's range; the right half is blue, outside it.
    QPainter(&picture).fillRect(32, 0, 32, 32, qRgb(0, 0, 255));
    const QString path = Picture(picture);
    // In the last case red would have to be at least 251 and at most 250. No value fits, so the
    // key clears nothing even though it is switched on.
    struct Case {
        const char* name;
        std::int32_t useTransparent;
        std::uint8_t lowRed;
        std::uint8_t highRed;
        bool whiteShows;
    } cases[] = {{"On", 1, 250, 255, false},
                 {"Off", 0, 250, 255, true},
                 {"LowAboveHigh", 1, 251, 250, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlaySettings p = Watermark(path, 100, 100, 0, 0);
        p.useTransparent = c.useTransparent;
        p.lowRed = c.lowRed;
        p.highRed = c.highRed;
        // All three channels must be in range. The blue half has 255 in blue but 0 in red and
        // green, so it stays in every case.
        p.lowGreen = p.lowBlue = 250;
        p.highGreen = p.highBlue = 255;
        const QImage saved = SaveAndLoad(Filled(320, 240, qRgb(40, 40, 40)), p);
        // Drawn at 100, the halves meet at x 132. Each rectangle keeps four pixels away from its
        // half's edges.
        const QRect left(104, 104, 24, 24), right(136, 104, 24, 24);
        // Together the two checks demand all of the white or none of it: a half cleared in part
        // fails in every case.
        EXPECT_EQ(InkCount(saved, kWhite, left) == left.width() * left.height(), c.whiteShows);
        EXPECT_EQ(InkCount(saved, kWhite, left) == 0, !c.whiteShows);
        EXPECT_EQ(InkCount(saved, kBlue, right), right.width() * right.height());
    }
}

TEST_P(Compose, WatermarkAlphaIsHonoured) {
    QImage picture(64, 32, QImage::Format_ARGB32);
    // Invisible but red: if the alpha were ignored, this half would show as red ink.
    picture.fill(qRgba(255, 0, 0, 0));
    QPainter painter(&picture);
    // Source mode writes colour and alpha as given instead of blending them with what is there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(32, 0, 32, 32, QColor(0, 255, 0, 255));
    painter.end();
    const QString path = Picture(picture);
    const QImage saved =
        SaveAndLoad(Filled(320, 240, qRgb(40, 40, 40)), Watermark(path, 100, 100, 0, 0));
    EXPECT_EQ(InkCount(saved, kReddish), 0);
    EXPECT_EQ(InkCount(saved, kGreen, QRect(136, 104, 24, 24)), 24 * 24);
}

TEST_P(Compose, WatermarkCoversTheCaption) {
    // The 8 by 8 picture is scaled to 40 by 40 and placed inside the row of full blocks, so every
    // pixel under it would be red if the caption were drawn last.
    const OverlaySettings p =
        Watermark(Picture(Filled(8, 8, qRgb(0, 0, 255))), 110, 110, 40, 40,
                  Caption(QString(4, QChar(0x2588)), 100, 100, text::RGB(255, 0, 0), -40));
    const QImage saved = SaveAndLoad(Filled(640, 480, 0), p);
    // Red must remain around the mark. Without this, a save that lost the caption would pass the
    // check for blue.
    EXPECT_GT(InkCount(saved, kReddish), 500);
    EXPECT_EQ(InkCount(saved, kBlue, QRect(113, 113, 34, 34)), 34 * 34);
}

TEST_P(Compose, MissingOrOverlongWatermarkPathStillSavesTheCaption) {
    QImage mark = Filled(32, 32, qRgb(0, 0, 255));
    // Paths of exactly 255 and 256 characters to the same picture.
    const QString base = dir_.path() + "/";
    const QString fileName = "/mark.png";
    // Fills the path up to exactly 255 characters. If the folder and the file name take 20 and 9,
    // the padding is 226.
    const int folderChars = 255 - static_cast<int>(base.size() + fileName.size());
    ASSERT_GT(folderChars, 0);
    const QString at255 = base + QString(folderChars, QChar('d')) + fileName;
    const QString at256 = base + QString(folderChars + 1, QChar('d')) + fileName;
    ASSERT_EQ(at255.size(), 255);
    for (const QString& path : {at255, at256}) {
        // The picture exists at both paths, so length is the only reason for the longer one to be
        // left out.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(mark.save(path));
    }
    struct Case {
        const char* name;
        QString path;
        bool drawn;
    } cases[] = {{"255Chars", at255, true},
                 {"256Chars", at256, false},
                 {"Missing", dir_.filePath("missing.png"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OverlaySettings p =
            Watermark(c.path, 100, 100, 0, 0, Caption("Caption", 10, 10, text::RGB(255, 0, 0)));
        const QImage saved = SaveAndLoad(Filled(320, 240, 0), p);
        EXPECT_GT(InkCount(saved, kReddish), 20);
        EXPECT_EQ(InkCount(saved, kBlue) > 0, c.drawn);
    }
}

// A FIFO at the watermark's path once held the user-interface thread in open()
// for good. Such a path is left out, logged, and the image saved all the same.
TEST_P(Compose, AWatermarkThatIsNotAFileIsLeftOutLoggedAndTheImageSaved) {
    const QString fifo = dir_.filePath("mark-fifo.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Three kinds of path that can be opened but are no picture file: a FIFO, a device that can be
    // read without end, and a folder.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), dir_.path()}) {
        SCOPED_TRACE(path.toStdString());
        test::LogCapture log;
        const OverlaySettings p =
            Watermark(path, 100, 100, 0, 0, Caption("Caption", 10, 10, text::RGB(255, 0, 0)));
        // The save runs here, as on the camera's thread (its fonts are that
        // thread's); a watcher lets a reader blocked on the FIFO go on.
        std::promise<void> done;
        std::future<void> finished = done.get_future();
        // A plain bool is enough, because the watcher alone writes it and it is read only after
        // the join.
        bool blocked = false;
        std::thread watcher([&] {
            if (finished.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
                blocked = true;
                // A writer that comes and goes lets a reader blocked on the FIFO go on.
                ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
            }
        });
        QElapsedTimer timer;
        timer.start();
        const ComposeResult result = Save(Filled(320, 240, 0), p, Out());
        // Must come before the join: the watcher sleeps until this is set or five seconds are
        // over, and after those it would report a block.
        done.set_value();
        watcher.join();
        std::printf("the save took %lld ms\n", static_cast<long long>(timer.elapsed()));
        EXPECT_FALSE(blocked) << "the save blocked on the watermark";
        EXPECT_EQ(result, ComposeStatus::Saved);
        const QImage image = QImage(Out(), "JPEG").convertToFormat(QImage::Format_RGB32);
        EXPECT_GT(InkCount(image, kReddish), 20);
        // Exactly one entry for each path. The capture is made anew in every pass, so earlier
        // entries do not count.
        EXPECT_EQ(log.Matching("quillbeam.imaging", "not a regular file").size(), 1)
            << log.All().toStdString();
    }
}

TEST_P(Compose, MissingFolderWritesNothing) {
    const QString path = dir_.filePath("missing/frame.jpg");
    EXPECT_EQ(Save(Filled(64, 48, 0), Caption("x", 1, 1), path), ComposeStatus::WriteFailed);
    // The composer neither creates the missing folder nor leaves a temporary file beside it.
    EXPECT_TRUE(Entries(dir_.path()).isEmpty());
}

TEST_P(Compose, ExistingFileIsReplacedWithNothingLeftOver) {
    QFile old(Out());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous contents");
    old.close();
    const QImage saved = SaveAndLoad(Filled(64, 48, qRgb(0, 0, 255)), OverlaySettings{});
    EXPECT_EQ(saved.size(), QSize(64, 48));
    // The one name left shows that the new file took the place of the old one and that nothing
    // used while writing remains.
    EXPECT_EQ(Entries(dir_.path()), QStringList{"frame.jpg"});
}

TEST_P(Compose, BadFrameWritesNothingAndKeepsThePreviousFile) {
    QFile old(Out());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous contents");
    old.close();
    // A sound picture in another format: being readable as an image is not enough for a camera
    // frame.
    QFile png(Picture(Filled(64, 48, 0), "frame.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray pngBytes = png.readAll();
    const std::vector<std::uint8_t> notJpeg(pngBytes.begin(), pngBytes.end());
    const std::uint8_t junk[] = {0xFF, 0xD8, 0x00, 0x01, 0x02};
    // A PNG, a few bytes that make no frame, and no bytes at all. They go straight to the
    // composer, since Save would first encode a proper JPEG.
    for (std::span<const std::uint8_t> bytes :
         {std::span<const std::uint8_t>(notJpeg), std::span<const std::uint8_t>(junk),
          std::span<const std::uint8_t>()}) {
        EXPECT_EQ(composer_.ComposeAndSaveJpeg(bytes, Caption("x", 1, 1), Out()),
                  ComposeStatus::BadFrame);
    }
    // The old contents must survive, so the target may be touched only after the frame has been
    // decoded.
    QFile kept(Out());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "previous contents");
    QStringList left = Entries(dir_.path());
    left.removeAll("frame.png");
    EXPECT_EQ(left, QStringList{"frame.jpg"});
}

TEST_P(Compose, HugestCaptionFontIsDrawn) {
    // The text starts 1000 pixels above the frame and is far larger than it, so only parts of its
    // strokes cross the picture. The test asks for some ink, not for a place.
    OverlaySettings p = Caption(QString(300, QChar('W')), 0, -1000, text::RGB(255, 255, 255),
                                -static_cast<std::int32_t>(imaging::kMaxCaptionPoints), 700);
    const QImage saved = SaveAndLoad(Filled(640, 480, 0), p);
    EXPECT_GT(InkCount(saved, kBright), 1000);
}

TEST_P(Compose, ExtremeNumbersAreDrawnSafely) {
    const QString path = Picture(Filled(8, 8, qRgb(0, 0, 255)));
    // Position plus size does not fit in 32 bits here: 2147483647 added to itself overflows an
    // int. The save must still succeed with both additions wholly outside the frame.
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    const std::int32_t small = std::numeric_limits<std::int32_t>::min();
    OverlaySettings p = Watermark(path, big, big, big, small, Caption("Far away", big, small));
    p.useBox = 1;
    p.boxWidth = big;
    p.boxHeight = big;
    const QImage saved = SaveAndLoad(Filled(64, 48, 0), p);
    EXPECT_EQ(InkCount(saved, kBright), 0);
    EXPECT_EQ(InkCount(saved, kBlue), 0);
}

// How far apart two pictures of the same size are.
struct Difference {
    double psnr = 0; // dB over all channels
    int largest = 0; // largest difference of one channel
};

// Both pictures must have the same size, as the loops run over the first and read the second at
// the same points.
Difference Compare(const QImage& a, const QImage& b) {
    double squares = 0;
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int e : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                squares += double(e) * e;
                d.largest = std::max(d.largest, std::abs(e));
            }
        }
    }
    const double mean = squares / (3.0 * a.width() * a.height());
    // If every channel is off by one, the mean is 1 and the result about 48.1 dB. Equal pictures
    // would divide by zero, so they get 99, higher than the limits used below.
    d.psnr = mean > 0 ? 10 * std::log10(255.0 * 255.0 / mean) : 99;
    return d;
}

QImage Load(const QString& path) {
    return QImage(path, "JPEG").convertToFormat(QImage::Format_RGB32);
}

// The camera's frame decoded whole by the product's decoder, exactly, at the
// resolution frames are drawn at.
QImage DecodedFrame(const QByteArray& jpeg) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(jpeg.constData());
    const auto size = static_cast<std::size_t>(jpeg.size());
    media::JpegDecoder decoder;
    // The header is read first because the picture must be allocated at the frame's size before
    // the decoder writes into it.
    const std::optional<media::PixelSize> frame = decoder.ReadHeader(bytes, size);
    if (!frame)
        return {};
    QImage pixels(frame->width, frame->height, QImage::Format_RGB32);
    // The decoder writes straight into the picture's memory. On a little-endian machine
    // Format_RGB32 lies there as blue, green, red and a spare byte, and the line length is passed
    // because rows may be padded.
    if (!decoder.DecodeBgrx(bytes, size, *frame, pixels.bits(),
                            static_cast<int>(pixels.bytesPerLine())))
        return {};
    // Text size in pixels depends on the picture's resolution, so without these two calls the
    // caption could come out at another size than the composer draws it.
    pixels.setDotsPerMeterX(imaging::kFrameDotsPerMeter);
    pixels.setDotsPerMeterY(imaging::kFrameDotsPerMeter);
    return pixels;
}

// The whole-picture save the planar one is held to, made of the product's
// pieces: the frame decoded to pixels, the additions made anew and drawn on
// them, a quality-100 4:2:0 encode, the atomic write.
bool SaveThroughPixels(const QByteArray& camera, const OverlaySettings& p, const QString& path) {
    QImage pixels = DecodedFrame(camera);
    if (pixels.isNull())
        return false;
    // Works on the decoded pixels in place, so the encoder below sees the frame and its additions
    // as one picture.
    test::DrawOverlay(pixels, p);
    imaging::JpegEncoder encoder;
    const imaging::JpegResult jpeg = encoder.Encode(pixels, 100);
    // Nothing is written when the encoding failed, and the result is true only if both steps
    // worked.
    return jpeg.Ok() && imaging::WriteFileAtomically(path, jpeg.jpeg).Ok();
}

TEST(FrameComposer, PlanarSaveMatchesThePixelSaveWithinJpegNoise) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A smooth-edged triangle on white, which the key takes away.
    QImage mark = Filled(48, 40, qRgb(255, 255, 255));
    QPainter triangle(&mark);
    triangle.setRenderHint(QPainter::Antialiasing);
    triangle.setBrush(QColor(30, 160, 60));
    triangle.setPen(QPen(QColor(10, 20, 120), 2));
    triangle.drawPolygon(QPolygonF({QPointF(24, 3), QPointF(45, 37), QPointF(3, 37)}));
    triangle.end();
    const QString markPath = dir.filePath("mark.png");
    ASSERT_TRUE(mark.save(markPath));
    // Builds the same caption and watermark at varying places. The key from 250 to 255 clears the
    // white ground, while the triangle's smooth edges partly fall outside the range and remain.
    auto overlay = [&](int x, int y, int markX, int markY, bool vertical) {
        OverlaySettings p = Caption("Quillbeam camera 1 - front door\r\nSaved every 10 seconds", x,
                                    y, text::RGB(255, 255, 0), -20, 700);
        p.verticalText = vertical ? 1 : 0;
        p = Watermark(markPath, markX, markY, 64, 64, p);
        p.useTransparent = 1;
        p.lowRed = p.lowGreen = p.lowBlue = 250;
        p.highRed = p.highGreen = p.highBlue = 255;
        return p;
    };
    // The sizes and places are picked for the edges: odd widths and heights, a caption starting at
    // x -9, and a mark 64 wide at 290 that runs past a frame of 321 and starts 30 rows above it.
    struct Case {
        const char* name;
        int width, height;
        OverlaySettings params;
    } cases[] = {
        {"CaptionAndWatermarkApart", 640, 480, overlay(20, 20, 640 - 84, 480 - 84, false)},
        {"WatermarkOverCaptionOddSize", 333, 171, overlay(5, 7, 41, 13, false)},
        {"VerticalAtTheEdges", 321, 243, overlay(-9, 150, 290, -30, true)},
        {"NoOverlay", 320, 240, OverlaySettings{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray camera = qb::test::CameraJpeg(qb::test::CameraScene(c.width, c.height));
        const QString pixelPath = dir.filePath("pixels.jpg");
        const QString planarPath = dir.filePath("planes.jpg");
        ASSERT_TRUE(SaveThroughPixels(camera, c.params, pixelPath));
        FrameComposer composer;
        ASSERT_EQ(composer.ComposeAndSaveJpeg(
                      std::span(reinterpret_cast<const std::uint8_t*>(camera.constData()),
                                static_cast<std::size_t>(camera.size())),
                      c.params, planarPath),
                  ComposeStatus::Saved);
        // The composed picture before any encoding: the frame's pixels with the
        // additions drawn on them. The pixel save's file differs from it by its
        // JPEG noise; the planar file must not differ from it by more.
        QImage composed = DecodedFrame(camera);
        test::DrawOverlay(composed, c.params);
        const Difference pixels = Compare(Load(pixelPath), composed);
        const Difference planar = Compare(Load(planarPath), composed);
        const Difference between = Compare(Load(planarPath), Load(pixelPath));
        // Within JPEG noise: no further from the composed picture than the pixel
        // save's file (where they differ most, coloured text edges, 4:2:0 chroma
        // rules both), and nearer to that file than one more pixel save moves it
        // (34 to 47 dB on these frames).
        EXPECT_GE(planar.psnr, pixels.psnr - 0.5);
        EXPECT_LE(planar.largest, pixels.largest + 8);
        EXPECT_GE(between.psnr, 40.0);
    }
}

// A file that cannot be opened reads as empty, and two empty results would compare equal. Both
// saves are therefore asserted before the contents are compared.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The caption and the watermark a camera keeps from save to save give the same
// file, byte for byte, as ones made anew for the save, through every change.
TEST(FrameComposer, KeptAdditionsSaveTheSameFileAsAdditionsMadeAnew) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString markPath = dir.filePath("mark.png");
    ASSERT_TRUE(Filled(40, 30, qRgb(250, 250, 250)).save(markPath));
    QImage green = Filled(40, 30, qRgb(255, 255, 255));
    // The middle is outside the key's range set below and its white border inside, so switching
    // the key off changes what is drawn of the same picture.
    QPainter(&green).fillRect(8, 6, 24, 18, qRgb(20, 180, 40));
    const QString greenPath = dir.filePath("green.png");
    ASSERT_TRUE(green.save(greenPath));

    OverlaySettings p =
        Watermark(markPath, 500, 380, 64, 64,
                  Caption("Front door\r\n14:02:05", 20, 20, text::RGB(255, 255, 0), -20, 700));
    p.useTransparent = 1;
    p.lowRed = p.lowGreen = p.lowBlue = 240;
    p.highRed = p.highGreen = p.highBlue = 255;
    // Each change works on the same p and stays in force for the steps after it. Moving or
    // removing a step therefore alters the settings of all that follow, up to the last, which
    // replaces p as a whole.
    struct Step {
        const char* what;
        std::function<void()> change;
        int width, height;
    };
    const Step steps[] = {
        {"first", [] {}, 640, 480},
        {"again", [] {}, 640, 480},
        {"the time", [&] { p.captionText = "Front door\r\n14:02:06"; }, 640, 480},
        {"moved",
         [&] {
             p.textX = 33;
             p.watermarkY = 17;
         },
         640, 480},
        {"over each other",
         [&] {
             p.watermarkX = 40;
             p.watermarkY = 25;
         },
         640, 480},
        {"vertical in a box",
         [&] {
             p.verticalText = 1;
             p.useBox = 1;
         },
         640, 480},
        {"another frame size", [] {}, 333, 171},
        {"another picture", [&] { p.watermarkPath = greenPath; }, 333, 171},
        {"no key", [&] { p.useTransparent = 0; }, 333, 171},
        {"another font",
         [&] {
             p.captionFont.lfHeight = -9;
             p.captionFont.lfItalic = 1;
         },
         320, 240},
        {"no caption", [&] { p.captionText.clear(); }, 320, 240},
        {"no watermark", [&] { p.useWatermark = 0; }, 320, 240},
        {"both back", [&] { p = Watermark(markPath, 5, 5, 0, 0, Caption("Back", 9, 9)); }, 320,
         240},
    };
    // Lives through all the steps and so carries what it kept from the one before. The fresh
    // composer made inside the loop has nothing to carry, so a stale caption or mark shows as a
    // difference in the files.
    FrameComposer kept;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const QByteArray camera =
            qb::test::CameraJpeg(qb::test::CameraScene(step.width, step.height));
        const std::span frame(reinterpret_cast<const std::uint8_t*>(camera.constData()),
                              static_cast<std::size_t>(camera.size()));
        const QString keptPath = dir.filePath("kept.jpg");
        const QString freshPath = dir.filePath("fresh.jpg");
        ASSERT_EQ(kept.ComposeAndSaveJpeg(frame, p, keptPath), ComposeStatus::Saved);
        FrameComposer fresh;
        ASSERT_EQ(fresh.ComposeAndSaveJpeg(frame, p, freshPath), ComposeStatus::Saved);
        EXPECT_EQ(Contents(keptPath), Contents(freshPath));
    }
}

TEST(FrameComposer, AWatermarkFileChangedOnDiskIsDrawnAsItIsNow) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString markPath = dir.filePath("mark.png");
    // The modification time is set by hand, because two quick writes could otherwise carry the
    // same one. A failed ASSERT in here leaves only this lambda, not the test.
    auto writeMark = [&](QRgb colour, int secondsAgo) {
        ASSERT_TRUE(Filled(32, 32, colour).save(markPath));
        QFile file(markPath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                                     QFileDevice::FileModificationTime));
    };
    const OverlaySettings p = Watermark(markPath, 100, 100, 0, 0);
    const std::vector<std::uint8_t> frame = JpegOf(Filled(320, 240, qRgb(40, 40, 40)), TJSAMP_420);
    const QString out = dir.filePath("frame.jpg");
    const QRect inside(104, 104, 24, 24);
    FrameComposer composer;
    // Dated two hours back and the next version one hour back, so the times surely differ while
    // the path and picture size stay the same.
    writeMark(qRgb(0, 0, 255), 7200);
    ASSERT_EQ(composer.ComposeAndSaveJpeg(frame, p, out), ComposeStatus::Saved);
    EXPECT_EQ(InkCount(Load(out), kBlue, inside), 24 * 24);
    // Same size, other colour, other time: read again.
    writeMark(qRgb(0, 255, 0), 3600);
    ASSERT_EQ(composer.ComposeAndSaveJpeg(frame, p, out), ComposeStatus::Saved);
    EXPECT_EQ(InkCount(Load(out), kGreen, inside), 24 * 24);
    // With the file gone, the picture read earlier must not be drawn from memory, and the save
    // must still succeed.
    ASSERT_TRUE(QFile::remove(markPath));
    ASSERT_EQ(composer.ComposeAndSaveJpeg(frame, p, out), ComposeStatus::Saved);
    EXPECT_EQ(InkCount(Load(out), kGreen), 0);
    EXPECT_EQ(InkCount(Load(out), kBlue), 0);
    // One read for the blue picture and one for the green. The save after the removal adds none.
    EXPECT_EQ(composer.OverlayMade().watermarkReads, 2);
}

} // namespace
} // namespace qb::capture
