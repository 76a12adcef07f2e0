#pragma once
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>

class QPainter;

namespace qb::imaging {

// Where and how a caption is laid out. Without a box the caption is drawn from
// its corner with no limit: it neither wraps nor is cut. With a box it wraps
// within the box; the lines that start inside it are drawn, cut at the edge
// the lines stack towards (the bottom, or the left edge when vertical), so a
// box lower than one line still shows the top of the first. Along the lines,
// glyphs may overhang the box by their own ink. A box with a side of zero or
// less holds nothing.
struct CaptionLayout {
    QPointF topLeft;
    std::optional<QSizeF> box;
    // Each line runs top to bottom, glyphs turned a quarter turn clockwise, the
    // next line to the left; in a box the first line stands at its right edge.
    bool vertical = false;
};

// Draws `text` with its line breaks (CR LF, LF or CR) as separate lines, in an
// opaque pen of `color`, sized for the painter's device resolution.
void DrawCaption(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
                 const CaptionLayout& layout);

} // namespace qb::imaging
