#include "platform/imaging/caption.h"

#include <QPainter>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace qb::imaging {
namespace {

// Width of a line that must never wrap (well inside QFixed's range).
constexpr qreal kUnlimitedLineWidth = 1.0e7;

QStringList SplitLines(const QString& text) {
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines.split(QLatin1Char('\n'));
}

struct LaidOutText {
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    std::vector<int> visibleLines; // per paragraph, lines that start inside the box
    qreal extent = 0;              // total height of the visible lines
};

// Lays the paragraphs out along the line axis, stopping at the first line
// that would start at or past `stackLimit`; the last line kept may cross it.
LaidOutText LayOut(const QStringList& lines, const QFont& font, QPaintDevice* device,
                   qreal lineWidth, std::optional<qreal> stackLimit) {
    LaidOutText out;
    QTextOption option;
    option.setWrapMode(stackLimit ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                  : QTextOption::NoWrap);
    qreal y = 0;
    bool full = false;
    for (const QString& paragraph : lines) {
        if (full)
            break;
        auto layout = std::make_unique<QTextLayout>(paragraph, font, device);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        int visible = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(lineWidth);
            if (stackLimit && y >= *stackLimit) {
                full = true;
                break;
            }
            line.setPosition(QPointF(0, y));
            y += line.height();
            ++visible;
        }
        layout->endLayout();
        out.paragraphs.push_back(std::move(layout));
        out.visibleLines.push_back(visible);
    }
    out.extent = y;
    return out;
}

// Clips to the box across the lines: its top and bottom, or its left and right
// edges when the lines run downwards. Along the lines glyphs may overhang. The
// clip is kept within the device, so far-off boxes never overflow its integers.
void ClipToStackedExtent(QPainter& painter, const CaptionLayout& layout) {
    const QPaintDevice* device = painter.device();
    const QRectF visible =
        painter.transform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
    const QPointF corner = layout.topLeft;
    const QSizeF box = *layout.box;
    const QRectF across = layout.vertical
                              ? QRectF(corner.x(), visible.top(), box.width(), visible.height())
                              : QRectF(visible.left(), corner.y(), visible.width(), box.height());
    painter.setClipRect(across.intersected(visible), Qt::IntersectClip);
}

} // namespace

void DrawCaption(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
                 const CaptionLayout& layout) {
    if (text.isEmpty())
        return;
    qreal lineWidth = kUnlimitedLineWidth;
    std::optional<qreal> stackLimit;
    if (layout.box) {
        const QSizeF box = *layout.box;
        if (!(box.width() > 0) || !(box.height() > 0))
            return; // an empty box holds no line
        lineWidth = layout.vertical ? box.height() : box.width();
        stackLimit = layout.vertical ? box.width() : box.height();
    }

    const LaidOutText laidOut =
        LayOut(SplitLines(text), font, painter.device(), lineWidth, stackLimit);

    painter.save();
    if (layout.box)
        ClipToStackedExtent(painter, layout);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QColor opaque = color;
    opaque.setAlpha(255);
    painter.setPen(opaque);
    painter.translate(layout.topLeft);
    if (layout.vertical) {
        // Lines stack leftwards from the right edge of the block; rotating a
        // quarter turn clockwise turns the layout's x axis downwards and its
        // y axis to the left.
        painter.translate(layout.box ? layout.box->width() : laidOut.extent, 0);
        painter.rotate(90);
    }
    for (std::size_t i = 0; i < laidOut.paragraphs.size(); ++i) {
        const QTextLayout& paragraph = *laidOut.paragraphs[i];
        for (int l = 0; l < laidOut.visibleLines[i]; ++l)
            paragraph.lineAt(l).draw(&painter, QPointF(0, 0));
    }
    painter.restore();
}

} // namespace qb::imaging
