#include "platform/imaging/caption.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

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

// Clips across the lines to the box, in layout coordinates: from 0 to the
// stack limit. Along the lines glyphs may overhang. The clip is kept within
// the device, so far-off boxes never overflow its integers.
void ClipAcrossLines(QPainter& painter, qreal stackLimit) {
    const QPaintDevice* device = painter.device();
    const QRectF visible =
        painter.transform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
    const QRectF band(visible.left(), 0, visible.width(), stackLimit);
    painter.setClipRect(band.intersected(visible), Qt::IntersectClip);
}

} // namespace

LaidOutCaption::LaidOutCaption(const QString& text, const QFont& font, const QPaintDevice* device,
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

    // Along the line axis, stopping at the first line that would start at or
    // past the limit; the last line kept may cross it and is clipped there.
    QTextOption option;
    option.setWrapMode(stackLimit ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                  : QTextOption::NoWrap);
    qreal y = 0;
    bool full = false;
    for (const QString& paragraph : SplitLines(text)) {
        if (full)
            break;
        auto laidOut = std::make_unique<QTextLayout>(paragraph, font, device);
        laidOut->setTextOption(option);
        laidOut->setCacheEnabled(true);
        int visible = 0;
        laidOut->beginLayout();
        for (QTextLine line = laidOut->createLine(); line.isValid(); line = laidOut->createLine()) {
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
        laidOut->endLayout();
        paragraphs_.push_back(std::move(laidOut));
        visibleLines_.push_back(visible);
    }
    const qreal extent = y;

    vertical_ = layout.vertical;
    blockWidth_ = layout.box ? layout.box->width() : extent;
    MoveTo(layout.topLeft);
    margin_ = QFontMetricsF(font, device).height();
    stackLimit_ = stackLimit;
}

void LaidOutCaption::MoveTo(QPointF topLeft) {
    placement_.reset();
    placement_.translate(topLeft.x(), topLeft.y());
    if (vertical_) {
        // Lines stack leftwards from the right edge of the block; rotating a
        // quarter turn clockwise turns the layout's x axis downwards and its
        // y axis to the left.
        placement_.translate(blockWidth_, 0);
        placement_.rotate(90);
    }
}

LaidOutCaption::~LaidOutCaption() = default;
LaidOutCaption::LaidOutCaption(LaidOutCaption&&) noexcept = default;
LaidOutCaption& LaidOutCaption::operator=(LaidOutCaption&&) noexcept = default;

QRect LaidOutCaption::Bounds() const {
    QRectF lines;
    for (std::size_t i = 0; i < paragraphs_.size(); ++i) {
        for (int l = 0; l < visibleLines_[i]; ++l) {
            lines |= paragraphs_[i]->lineAt(l).naturalTextRect();
        }
    }
    if (lines.isNull())
        return {};
    lines.adjust(-margin_, -margin_, margin_, margin_);
    if (stackLimit_) // cut across the lines as draw() clips
        lines &= QRectF(lines.left(), 0, lines.width(), *stackLimit_);
    const QRectF placed = placement_.mapRect(lines);
    // Far outside any frame: nothing of it can be seen.
    constexpr qreal kFar = 1.0e9;
    return placed.intersected(QRectF(-kFar, -kFar, 2 * kFar, 2 * kFar)).toAlignedRect();
}

void LaidOutCaption::Draw(QPainter& painter, const QColor& color) const {
    if (paragraphs_.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QColor opaque = color;
    opaque.setAlpha(255);
    painter.setPen(opaque);
    painter.setTransform(placement_, true);
    if (stackLimit_)
        ClipAcrossLines(painter, *stackLimit_);
    for (std::size_t i = 0; i < paragraphs_.size(); ++i) {
        const QTextLayout& paragraph = *paragraphs_[i];
        for (int l = 0; l < visibleLines_[i]; ++l)
            paragraph.lineAt(l).draw(&painter, QPointF(0, 0));
    }
    painter.restore();
}

void DrawCaption(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
                 const CaptionLayout& layout) {
    LaidOutCaption(text, font, painter.device(), layout).Draw(painter, color);
}

} // namespace qb::imaging
