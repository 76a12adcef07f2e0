#pragma once
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace qb::app {

// Where a camera's live view and action panel open: the top-left corners of
// their frames.
struct PairPlacement {
    QPoint view;
    QPoint panel;
};

// Pixels between a live view and its panel, and from one camera's pair to the next.
constexpr int kPairGap = 8;
constexpr int kCascadeStep = 32;

// The panel goes to the right of its live view when the area is wide enough
// for both, else below it when it is high enough; when neither, to the right
// if at least half of it shows there, else below. Never over the view. The pair takes the first
// step of a cascade from the area's top-left corner, kept inside the area where the pair fits,
// whose place no open live view holds (`taken`). Sizes are those of the windows' frames.
PairPlacement PlacePair(const QRect& area, const QSize& view, const QSize& panel,
                        const QList<QPoint>& taken);

} // namespace qb::app
