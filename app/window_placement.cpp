#include "app/window_placement.h"

#include <numeric>

namespace qb::app {
namespace {

enum class Side { Right, Below };

Side PanelSide(const QRect& area, const QSize& view, const QSize& panel) {
    const int roomRight = area.width() - view.width() - kPairGap;
    if (panel.width() <= roomRight)
        return Side::Right;
    if (view.height() + kPairGap + panel.height() <= area.height())
        return Side::Below;
    // Neither fits. The bottom of the picture carries its notices, so the
    // panel stays to the right, partly beyond the edge, while most of it shows.
    return 2 * roomRight >= panel.width() ? Side::Right : Side::Below;
}

QPoint PanelOffset(Side side, const QSize& view) {
    return side == Side::Right ? QPoint(view.width() + kPairGap, 0)
                               : QPoint(0, view.height() + kPairGap);
}

// Steps of the cascade in one direction that keep the pair inside the area.
int StepsWithin(int room) {
    return room < 0 ? 1 : room / kCascadeStep + 1;
}

// The cascade's n-th place: diagonal steps, each direction starting over at
// the area's edge, and once every such place was used, all of them again a
// little further right and down. Where the pair fits in neither direction,
// the steps go on without end.
QPoint CascadePlace(const QRect& area, const QSize& pair, int n) {
    const int across = StepsWithin(area.width() - pair.width());
    const int down = StepsWithin(area.height() - pair.height());
    if (across == 1 && down == 1)
        return area.topLeft() + QPoint(n, n) * kCascadeStep;
    const int round = n / std::lcm(across, down);
    return area.topLeft() + QPoint(n % across, n % down) * kCascadeStep +
           QPoint(round, round) * kPairGap;
}

} // namespace

PairPlacement PlacePair(const QRect& area, const QSize& view, const QSize& panel,
                        const QList<QPoint>& taken) {
    const Side side = PanelSide(area, view, panel);
    const QPoint offset = PanelOffset(side, view);
    const QSize pair = QRect(QPoint(0, 0), view).united(QRect(offset, panel)).size();
    // The first free place; past the open views' count and a few more, the
    // cascade is out of places and the last one tried is taken.
    QPoint place = CascadePlace(area, pair, 0);
    for (int n = 1; taken.contains(place) && n <= 4 * int(taken.size()) + 4; ++n)
        place = CascadePlace(area, pair, n);
    return PairPlacement{place, place + offset};
}

} // namespace qb::app
