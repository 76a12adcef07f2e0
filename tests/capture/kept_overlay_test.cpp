// What a camera keeps of its caption and watermark from one save to the next,
// and what each change of its settings, its frame or its watermark file makes
// again.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "capture/kept_overlay.h"

namespace qb::capture {
using settings::OverlaySettings;

// How gtest shows the counts (found beside KeptOverlay).
void PrintTo(const KeptOverlay::Made& m, std::ostream* out) {
    *out << "{fonts " << m.fonts << ", layouts " << m.layouts << ", reads " << m.watermarkReads
         << ", keyings " << m.watermarkKeyings << ", layers " << m.layers << "}";
}

namespace {

// A picture file of one colour, dated an hour back: a watermark made a while
// before it is used.
void WriteMark(const QString& path, QRgb colour, int width) {
    // The height is fixed at 16; callers vary colour and width so that a rewritten file has other
    // content.
    QImage picture(width, 16, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(path, "PNG"));
    // The time is set after the save, because writing the picture would set it to now. ReadWrite
    // opens the file without emptying it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
}

// Caption and watermark are both on and lie apart: the mark covers 200 to 264 across and 150 to
// 214 down, the text starts at 10, 10. The key range is 250 to 255 in each channel, which neither
// colour used for the marks falls into, as blue (0, 0, 255) has red 0.
OverlaySettings Both(const QString& mark) {
    OverlaySettings p;
    p.captionText = QStringLiteral("Front door\r\n2026-12-16 14:02:05");
    p.textX = 10;
    p.textY = 10;
    p.captionColor = text::RGB(255, 255, 0);
    p.captionFont.lfHeight = -16;
    p.captionFont.lfWeight = 700;
    text::SetFaceName(p.captionFont, QStringLiteral("DejaVu Sans"));
    p.useWatermark = 1;
    p.watermarkPath = mark;
    p.watermarkX = 200;
    p.watermarkY = 150;
    p.watermarkWidth = 64;
    p.watermarkHeight = 64;
    p.useTransparent = 1;
    p.lowRed = p.lowGreen = p.lowBlue = 250;
    p.highRed = p.highGreen = p.highBlue = 255;
    return p;
}

using Made = KeptOverlay::Made;

// The counts add up over the life of a KeptOverlay, so what one step made is the difference of two
// readings.
Made Minus(const Made& a, const Made& b) {
    return {a.fonts - b.fonts, a.layouts - b.layouts, a.watermarkReads - b.watermarkReads,
            a.watermarkKeyings - b.watermarkKeyings, a.layers - b.layers};
}

// The steps build on each other: each starts from the settings, frame and file that the ones
// before it left. Moving or removing one can change the counts expected further down.
TEST(KeptOverlay, EachPartIsMadeAgainWhenAndOnlyWhenOneOfItsInputsChanges) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mark = dir.filePath("mark.png");
    WriteMark(mark, qRgb(0, 0, 255), 32);
    OverlaySettings p = Both(mark);
    QSize frame(640, 480);
    KeptOverlay kept;
    kept.Update(p, frame);
    ASSERT_FALSE(kept.PlanarLayers().empty());
    // Everything has been made once, which is the baseline for the steps.
    ASSERT_EQ(kept.HowOftenMade(), (Made{1, 1, 1, 1, 1}));

    struct Step {
        const char* what;
        std::function<void()> change; // of p, the frame or the watermark file
        Made more;                    // fonts, layouts, reads, keyings, layers
    };
    // A new font size costs a font, a layout and the layers, while a new colour or place costs
    // only the layers. A missing file counts as a keying without a read. In "both back" the mark
    // was the last picture read and is still kept, so it is keyed again but not read again.
    const Step steps[] = {
        {"nothing", [] {}, {0, 0, 0, 0, 0}},
        {"the time in the caption",
         [&] { p.captionText = QStringLiteral("Front door\r\n2026-12-16 14:02:06"); },
         {0, 1, 0, 0, 1}},
        {"the caption's colour", [&] { p.captionColor = text::RGB(255, 0, 0); }, {0, 0, 0, 0, 1}},
        {"the caption moved", [&] { p.textX = 30; }, {0, 0, 0, 0, 1}},
        {"the font's size", [&] { p.captionFont.lfHeight = -20; }, {1, 1, 0, 0, 1}},
        {"the font's face",
         [&] { text::SetFaceName(p.captionFont, QStringLiteral("DejaVu Serif")); },
         {1, 1, 0, 0, 1}},
        {"a weight that is still bold", [&] { p.captionFont.lfWeight = 800; }, {0, 0, 0, 0, 0}},
        {"vertical", [&] { p.verticalText = 1; }, {0, 1, 0, 0, 1}},
        {"in a box of the frame's size", [&] { p.useBox = 1; }, {0, 1, 0, 0, 1}},
        {"the box's width alone (still the frame's size)",
         [&] { p.boxWidth = 300; },
         {0, 0, 0, 0, 0}},
        {"a box of its own", [&] { p.boxHeight = 200; }, {0, 1, 0, 0, 1}},
        {"a larger frame", [&] { frame = QSize(1280, 720); }, {0, 0, 0, 0, 1}},
        {"out of the box, then a larger frame still",
         [&] {
             // This step updates twice. Leaving the box costs a layout and the layers; the larger
             // frame, taken up by the loop's own Update, costs only the layers. Together that is
             // {0, 1, 0, 0, 2}, which shows that a caption without a box is not laid out again for
             // a new frame size.
             p.useBox = 0;
             kept.Update(p, frame);
             kept.PlanarLayers();
             frame = QSize(1920, 1080);
         },
         {0, 1, 0, 0, 2}},
        {"the watermark moved", [&] { p.watermarkX = 100; }, {0, 0, 0, 0, 1}},
        {"the watermark's size", [&] { p.watermarkWidth = 32; }, {0, 0, 0, 0, 1}},
        {"another key colour", [&] { p.lowRed = 200; }, {0, 0, 0, 1, 1}},
        {"no key", [&] { p.useTransparent = 0; }, {0, 0, 0, 1, 1}},
        {"key colours while the key is off", [&] { p.lowGreen = 10; }, {0, 0, 0, 0, 0}},
        {"the file written again", [&] { WriteMark(mark, qRgb(0, 255, 0), 48); }, {0, 0, 1, 1, 1}},
        {"a missing file", [&] { p.watermarkPath = dir.filePath("missing.png"); }, {0, 0, 0, 1, 1}},
        {"still missing", [] {}, {0, 0, 0, 0, 0}},
        {"the file again", [&] { p.watermarkPath = mark; }, {0, 0, 1, 1, 1}},
        {"no watermark", [&] { p.useWatermark = 0; }, {0, 0, 0, 0, 1}},
        {"the path while there is none",
         [&] { p.watermarkPath = dir.filePath("other.png"); },
         {0, 0, 0, 0, 0}},
        {"no caption", [&] { p.captionText.clear(); }, {0, 0, 0, 0, 1}},
        {"both back", [&] { p = Both(mark); }, {1, 1, 0, 1, 1}},
        {"nothing again", [] {}, {0, 0, 0, 0, 0}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const Made before = kept.HowOftenMade();
        step.change();
        kept.Update(p, frame);
        // Needed in each step, since Update alone leaves the layers unmade and their count would
        // stand still.
        kept.PlanarLayers();
        EXPECT_EQ(Minus(kept.HowOftenMade(), before), step.more);
    }
}

TEST(KeptOverlay, LayersAreDrawnOnlyWhenAskedFor) {
    QTemporaryDir dir;
    const QString mark = dir.filePath("mark.png");
    WriteMark(mark, qRgb(0, 0, 255), 32);
    KeptOverlay kept;
    // A frame that goes through pixels draws with a painter: no layers.
    for (int save = 0; save < 3; ++save)
        kept.Update(Both(mark), QSize(640, 480));
    // Three updates with equal settings make each part once, and the layers not at all.
    EXPECT_EQ(kept.HowOftenMade(), (Made{1, 1, 1, 1, 0}));
    EXPECT_FALSE(kept.Empty());
}

TEST(KeptOverlay, TheCaptionAndTheWatermarkApartGiveTwoLayersAndOverlappingOne) {
    QTemporaryDir dir;
    const QString mark = dir.filePath("mark.png");
    WriteMark(mark, qRgb(0, 0, 255), 32);
    OverlaySettings p = Both(mark);
    KeptOverlay kept;
    kept.Update(p, QSize(640, 480));
    EXPECT_EQ(kept.PlanarLayers().size(), 2u);
    // Puts the mark on the caption's own corner, so the two overlap and share one layer.
    p.watermarkX = p.textX;
    p.watermarkY = p.textY;
    kept.Update(p, QSize(640, 480));
    EXPECT_EQ(kept.PlanarLayers().size(), 1u);
    p.captionText.clear();
    p.useWatermark = 0;
    kept.Update(p, QSize(640, 480));
    EXPECT_TRUE(kept.Empty());
    EXPECT_TRUE(kept.PlanarLayers().empty());
}

} // namespace
} // namespace qb::capture
