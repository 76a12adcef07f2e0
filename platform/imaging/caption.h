#pragma once
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <memory>
#include <optional>
#include <vector>

class QPaintDevice;
class QPainter;
class QTextLayout;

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

// A caption laid out once for a device's resolution: `text` with its line
// breaks (CR LF, LF or CR) as separate lines.
class LaidOutCaption {
public:
    LaidOutCaption(const QString& text, const QFont& font, const QPaintDevice* device,
                   const CaptionLayout& layout);
    ~LaidOutCaption();
    LaidOutCaption(LaidOutCaption&&) noexcept;
    LaidOutCaption& operator=(LaidOutCaption&&) noexcept;

    // The device pixels the caption may draw on: its lines, with a margin of
    // the font's height all round for glyphs that overhang them. Empty when
    // nothing is drawn.
    QRect Bounds() const;
    // Draws in an opaque pen of `color`; on a device of the resolution it was
    // laid out for.
    void Draw(QPainter& painter, const QColor& color) const;
    // Places the same lines with their corner at `topLeft`: the layout does not
    // depend on where it stands.
    void MoveTo(QPointF topLeft);

private:
    std::vector<std::unique_ptr<QTextLayout>> paragraphs_;
    std::vector<int> visibleLines_; // per paragraph, lines that start inside the box
    bool vertical_ = false;
    qreal blockWidth_ = 0; // across the lines, where vertical ones start from
    QTransform placement_; // layout coordinates to the device's
    qreal margin_ = 0;
    std::optional<qreal> stackLimit_; // where the lines are cut, in a box
};

// Lays `text` out for the painter's device and draws it (see LaidOutCaption).
void DrawCaption(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
                 const CaptionLayout& layout);

} // namespace qb::imaging
