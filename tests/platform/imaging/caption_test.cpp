// A caption in a box against the pixel rows (or columns) it may reach.
#include <gtest/gtest.h>

#include <algorithm>

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "platform/imaging/caption.h"

namespace qb::imaging {
namespace {

constexpr QRgb kBackground = qRgb(0, 0, 0);
const QString kFourLines = QStringLiteral("HxH xHx\nHHH xxx\nxHx HxH\nH H H H");

QFont CaptionTestFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    return font;
}

QImage Drawn(const CaptionLayout& layout) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter painter(&image);
    DrawCaption(painter, kFourLines, CaptionTestFont(), Qt::white, layout);
    return image;
}

bool RowHasInk(const QImage& image, int y) {
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != kBackground)
            return true;
    return false;
}

QImage Turned(const QImage& image) {
    return image.transformed(QTransform().rotate(90)); // column x becomes row x
}

qreal LineSpacing() {
    const QImage device(1, 1, QImage::Format_RGB32);
    return QFontMetricsF(CaptionTestFont(), &device).lineSpacing();
}

} // namespace

TEST(CaptionInABox, TheLinesThatStartInsideAreDrawnAndCutAtItsEdge) {
    ASSERT_EQ(QFontInfo(CaptionTestFont()).family(), "DejaVu Sans");
    const qreal s = LineSpacing();
    const int top = 40, left = 30;
    struct Case {
        const char* what;
        bool vertical;
        int depth;        // across the lines: the box's height, or its width when vertical
        int linesStarted; // lines that start inside the box
    } cases[] = {
        {"two lines and half a third", false, qRound(2.5 * s), 3},
        {"two lines and not a row more", false, static_cast<int>(2 * s), 2},
        {"lower than one line", false, qRound(s / 2), 1},
        {"one pixel", false, 1, 1},
        {"room for all four", false, 200, 4},
        {"vertical: a line and a half", true, qRound(1.5 * s), 2},
        {"vertical: narrower than one line", true, qRound(s / 2), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same caption in a box deep enough for all of it, its first line in
        // the same place: what the cut box must show inside.
        CaptionLayout boxed, whole;
        boxed.topLeft = QPointF(left, top);
        if (c.vertical) {
            boxed.box = QSizeF(c.depth, 250);
            whole.topLeft = QPointF(left + c.depth - 300, top);
            whole.box = QSizeF(300, 250);
            boxed.vertical = whole.vertical = true;
        } else {
            boxed.box = QSizeF(350, c.depth);
            whole.topLeft = boxed.topLeft;
            whole.box = QSizeF(350, 250);
        }
        QImage cut = Drawn(boxed);
        QImage full = Drawn(whole);
        int start = top;
        if (c.vertical) {
            cut = Turned(cut); // the box's columns as rows
            full = Turned(full);
            start = left;
        }
        for (int y = 0; y < cut.height(); ++y) {
            if (y >= start && y < start + c.depth) {
                ASSERT_EQ(cut.copy(0, y, cut.width(), 1), full.copy(0, y, full.width(), 1))
                    << "row " << y << " of the box differs from the uncut caption";
            } else {
                ASSERT_FALSE(RowHasInk(cut, y)) << "row " << y << " lies outside the box";
            }
        }
        // The last line started shows the part of it inside the box. Lines stack
        // down from the top, or leftwards from the right edge when vertical.
        const auto rowAt = [&](int distance) {
            return c.vertical ? start + c.depth - 1 - distance : start + distance;
        };
        bool lastLineInked = false;
        const int from = qRound((c.linesStarted - 1) * s);
        for (int d = from; d < std::min(c.depth, qRound(c.linesStarted * s)); ++d)
            lastLineInked = lastLineInked || RowHasInk(cut, rowAt(d));
        if (c.depth > 1) { // one pixel row holds no ink of a letter's top
            EXPECT_TRUE(lastLineInked) << "line " << c.linesStarted;
        }
    }
}

TEST(CaptionInABox, AnEmptyBoxOrOneOffTheImageDrawsNothing) {
    struct Case {
        const char* what;
        QPointF topLeft;
        QSizeF box;
        bool vertical;
    } cases[] = {
        {"zero height", {30, 40}, {300, 0}, false},
        {"negative width", {30, 40}, {-5, 100}, false},
        {"above the image", {30, -500}, {300, 100}, false},
        {"left of the image, vertical", {-900, 40}, {100, 200}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptionLayout layout;
        layout.topLeft = c.topLeft;
        layout.box = c.box;
        layout.vertical = c.vertical;
        const QImage image = Drawn(layout);
        for (int y = 0; y < image.height(); ++y)
            ASSERT_FALSE(RowHasInk(image, y)) << "row " << y;
    }
}

} // namespace qb::imaging
